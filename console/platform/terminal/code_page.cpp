/*
 * Converts between the console's single-byte characters and the Unicode that a UTF-8 terminal
 * exchanges. For output, a byte becomes a code point through two tables and is then encoded as
 * UTF-8; for input, a typed code point is searched for in the upper table to find its byte. The
 * two directions are not exact inverses, since control bytes have glyphs that are not mapped back
 * to them. Outside Windows, the locale checks tell callers whether to use UTF-8 at all.
 */
#include "console/platform/terminal/code_page.h"

#include "console/platform/platform.h"

#if !defined(_WIN32)
#include <langinfo.h>
#include <locale.h>
#include <strings.h>
#endif

#include <cstdlib>
#include <cstring>

namespace platform::terminal {

namespace {

// Bytes 0x00..0x1F and 0x7F as the console draws them.
constexpr uint16_t kControlGlyphs[32] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};
constexpr uint16_t kDeleteGlyph = 0x2302;

// Bytes 0x80..0xFF of CP850.
constexpr uint16_t kUpperHalf[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x00C0,  // B0
    0x00A9, 0x2563, 0x2551, 0x2557, 0x255D, 0x00A2, 0x00A5, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4,
    0x00F0, 0x00D0, 0x00CA, 0x00CB, 0x00C8, 0x0131, 0x00CD, 0x00CE,  // D0
    0x00CF, 0x2518, 0x250C, 0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580,
    0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE,  // E0
    0x00DE, 0x00DA, 0x00DB, 0x00D9, 0x00FD, 0x00DD, 0x00AF, 0x00B4,
    0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6, 0x00A7, 0x00F7, 0x00B8,  // F0
    0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0,
};

constexpr uint8_t kSoftHyphenByte = 0xF0;
constexpr uint16_t kHyphen = 0x2010;  // shown for the soft hyphen, which many terminals draw with no width

}  // namespace

uint32_t glyphOfByte(uint8_t b) {
    if (b < 0x20) return kControlGlyphs[b];
    // Tested before the ASCII range below, which would otherwise pass DEL through as a control
    // character.
    if (b == 0x7F) return kDeleteGlyph;
    if (b < 0x80) return b;
    // Must come before the table lookup, whose entry for this byte is the soft hyphen itself,
    // 0x00AD.
    if (b == kSoftHyphenByte) return kHyphen;
    return kUpperHalf[b - 0x80];
}

// Control glyphs are not searched: 0x263A gives -1, and 0x00B6, drawn for byte 0x14, comes back as
// 0xF4, its place in the upper table.
int byteOfCharacter(uint32_t codePoint) {
    if (codePoint < 0x80) return int(codePoint);
    // The table lacks this substitute, so without the line a hyphen copied from the screen would
    // find no byte; 0x00AD still reaches 0xF0 through the loop.
    if (codePoint == kHyphen) return kSoftHyphenByte;
    for (int i = 0; i < 128; ++i)
        if (kUpperHalf[i] == codePoint) return 0x80 + i;
    return -1;
}

void appendUtf8(std::string& out, uint32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        // For example, 0x2510 becomes E2 94 90.
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

#if !defined(_WIN32)
bool localeNameIsUtf8(const char* name) {
    const char* codeset = name != nullptr ? std::strchr(name, '.') : nullptr;
    if (codeset == nullptr) return false;
    ++codeset;
    // Stops at a modifier, so "UTF-8@euro" counts 5; the exact lengths below reject longer names
    // that merely begin alike.
    size_t length = std::strcspn(codeset, "@");
    return (length == 5 && strncasecmp(codeset, "UTF-8", 5) == 0) ||
           (length == 4 && strncasecmp(codeset, "utf8", 4) == 0);
}

bool localeIsUtf8() {
    locale_t locale = newlocale(LC_CTYPE_MASK, "", locale_t(nullptr));
    if (locale != locale_t(nullptr)) {
        const char* codeset = nl_langinfo_l(CODESET, locale);
        bool utf8 = codeset != nullptr && (strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "utf8") == 0);
        // Freed only after the comparison, because the codeset string may belong to the locale.
        freelocale(locale);
        return utf8;
    }
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* name = std::getenv(variable);
        // The first non-empty variable decides, even against UTF-8: LC_ALL=C with LANG=it_IT.UTF-8
        // gives false.
        if (name != nullptr && *name != '\0') return localeNameIsUtf8(name);
    }
    return false;
}
#endif

}  // namespace platform::terminal

namespace platform {

void appendAsUtf8(std::string& out, const char* bytes, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const unsigned char b = static_cast<unsigned char>(bytes[i]);
        // Line ends keep their function; other control bytes become glyphs, so a tab is drawn as
        // 0x25CB.
        if (b == '\r' || b == '\n')
            out += char(b);
        else
            terminal::appendUtf8(out, terminal::glyphOfByte(b));
    }
}

}  // namespace platform
