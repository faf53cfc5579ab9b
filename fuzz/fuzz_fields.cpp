// Field scanning and number conversion on any bytes, against a model of the
// number rules written apart from the program's own: a table of character
// classes drives the field, and the conversion is chosen and done from the
// field's text. Each value read from the redirected stream (read in blocks
// of any size) and from a typed line must have the model's bits.
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "console/console_layer.h"
#include "console/input/field.h"
#include "console/input/input_source.h"
#include "console/input/number_input.h"
#include "console/platform/memory_console.h"

namespace {

// ---- the model ----------------------------------------------------------

enum class Class { Blank, LineFeed, CarriageReturn, Quote, Comma, Ampersand, RealMark, ExponentD, Other };

struct ClassTable {
    Class of[256];
    ClassTable() {
        for (Class& c : of) c = Class::Other;
        const struct {
            const char* characters;
            Class what;
        } kRows[] = {{" \t", Class::Blank},    {"\n", Class::LineFeed}, {"\r", Class::CarriageReturn},
                     {"\"", Class::Quote},     {",", Class::Comma},     {"&", Class::Ampersand},
                     {".Ee", Class::RealMark}, {"Dd", Class::ExponentD}};
        for (const auto& row : kRows)
            for (const char* c = row.characters; *c; ++c) of[uint8_t(*c)] = row.what;
    }
};
const ClassTable kClasses;

struct ModelField {
    std::string text;
    bool real = false;
};

// The text read from, with the reading position; -1 is the end.
struct Reader {
    const std::string& text;
    size_t at = 0;
    int next() { return at < text.size() ? uint8_t(text[at++]) : -1; }
    void putBack(int c) {
        if (c >= 0) --at;
    }
};

bool isBlank(int c) { return c >= 0 && kClasses.of[c] == Class::Blank; }

// What follows a field: blanks and tabs, then one separator is used up
// (a CR with the LF after it); any other character begins the next field.
void afterField(Reader& in, int c) {
    while (isBlank(c)) c = in.next();
    if (c == '\r') {
        int after = in.next();
        if (after != '\n') in.putBack(after);
    } else if (c != '\n' && c != ',') {
        in.putBack(c);
    }
}

ModelField modelField(Reader& in) {
    ModelField f;
    bool quoted = false, ampersand = false;
    int c = in.next();
    while (isBlank(c)) c = in.next();
    while (c >= 0) {
        Class k = kClasses.of[c];
        if (k == Class::Blank && !quoted) break;
        if (k == Class::LineFeed) return f;
        if (k == Class::CarriageReturn) {
            int after = in.next();
            if (after != '\n') in.putBack(after);
            return f;
        }
        if (k == Class::Comma && !quoted) return f;
        if (k == Class::Quote && (quoted || f.text.empty())) {
            quoted = !quoted;
            c = in.next();
            continue;
        }
        if (k == Class::Ampersand) ampersand = true;
        if ((k == Class::RealMark || k == Class::ExponentD) && !ampersand) f.real = true;
        f.text += char(k == Class::ExponentD && !ampersand ? c + ('E' - 'D') : c);
        c = in.next();
        if (f.text.size() == size_t(console::kFieldCapacity)) break;
    }
    afterField(in, c);
    return f;
}

float modelSingle(const std::string& text) {
    char* end = nullptr;
    float value = std::strtof(text.c_str(), &end);
    return end == text.c_str() ? 0.0f : value;
}

// An integer of `bits` bits from the field's text, as its bits say.
int64_t modelInteger(const std::string& field, int bits) {
    const uint64_t mask = bits == 64 ? ~uint64_t(0) : (uint64_t(1) << bits) - 1;
    size_t start = field.find_first_not_of(' ');
    if (start == std::string::npos) return 0;
    std::string rest = field.substr(start);
    uint64_t value = 0;
    if (rest.size() >= 2 && rest[0] == '&') {
        static const struct {
            char letter;
            int base;
        } kBases[] = {{'H', 16}, {'h', 16}, {'O', 8}, {'o', 8}, {'B', 2}, {'b', 2}};
        int base = 8;
        size_t digits = 1;
        for (const auto& b : kBases)
            if (rest[1] == b.letter) base = b.base, digits = 2;
        for (size_t i = digits; i < rest.size(); ++i) {
            const char* at = std::strchr("0123456789abcdef", rest[i] >= 'A' && rest[i] <= 'F' ? rest[i] + 32 : rest[i]);
            int digit = rest[i] != '\0' && at ? int(at - "0123456789abcdef") : 99;
            if (digit >= base) break;
            value = (value * uint64_t(base) + uint64_t(digit)) & mask;
        }
    } else {
        size_t i = 0;
        while (i < rest.size() && std::strchr(" \t\n\v\f\r", rest[i]) && rest[i] != '\0') ++i;
        bool negative = i < rest.size() && rest[i] == '-';
        if (i < rest.size() && (rest[i] == '-' || rest[i] == '+')) ++i;
        for (; i < rest.size() && rest[i] >= '0' && rest[i] <= '9'; ++i) value = value * 10 + uint64_t(rest[i] - '0');
        if (negative) value = (0 - value) & mask;
        value &= mask;
    }
    if (bits == 32) return int32_t(uint32_t(value));
    return int64_t(value);
}

float modelValue(const ModelField& f) {
    const size_t n = f.text.size();
    if (f.real) return modelSingle(f.text);
    if (n <= 9) return float(modelInteger(f.text, 32));
    if (n <= 18 || f.text[0] == '&') return float(modelInteger(f.text, 64));
    return modelSingle(f.text);
}

uint32_t bits(float value) {
    uint32_t b;
    std::memcpy(&b, &value, sizeof b);
    return b;
}

// ---- the program ---------------------------------------------------------

void check(float program, float model, const char* form) {
    if (bits(program) == bits(model)) return;
    std::fprintf(stderr, "%s: the program read %a, the model %a\n", form, double(program), double(model));
    std::abort();
}

// A stream that begins with a UTF-16 byte order mark, as the program reads
// it: each character as its byte, '?' beyond 255 (a surrogate pair is one
// character), a last odd byte dropped.
std::string utf16AsBytes(const std::string& bytes) {
    const bool little = bytes.compare(0, 2, "\xff\xfe") == 0, big = bytes.compare(0, 2, "\xfe\xff") == 0;
    if (!little && !big) return bytes;
    std::string text;
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
        unsigned a = uint8_t(bytes[i]), b = uint8_t(bytes[i + 1]), unit = little ? a | b << 8 : a << 8 | b;
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 3 < bytes.size()) {
            unsigned c = uint8_t(bytes[i + 2]), d = uint8_t(bytes[i + 3]), next = little ? c | d << 8 : c << 8 | d;
            if (next >= 0xDC00 && next <= 0xDFFF) i += 2;
        }
        text += unit <= 0xFF ? char(unit) : '?';
    }
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const size_t readLimit = data[0] % 8;  // 0: the whole input at once
    const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    platform::MemoryConsole con(80, 25, 25);
    platform::installConsole(&con);

    // The redirected stream: fields one after another, past the end.
    std::optional<console::ConsoleLayer> layer;
    layer.emplace();
    con.inputIsConsole = false;
    con.stdinReadLimit = readLimit;
    con.queueStdin(bytes);
    const std::string characters = utf16AsBytes(bytes);
    Reader stream{characters};
    if (bytes.compare(0, 3, "\xef\xbb\xbf") == 0) stream.at = 3;  // the byte order mark
    for (bool past = false; !past;) {
        past = stream.at >= stream.text.size();
        float expected = modelValue(modelField(stream));
        console::inputLine("P", 1, -1, -1);
        float value = -1;
        console::readSingle(value);
        check(value, expected, "the stream");
    }
    if (!con.rawOutput.empty()) std::abort();  // no prompt on redirected input

    // A typed line: its fields, and 0 after them.
    layer.emplace();
    console::beginInput(console::InputSource::Kind::Line);
    console::inputSource().line = bytes;
    Reader line{bytes};
    for (int i = 0; i < 4; ++i) {
        float expected = modelValue(modelField(line));
        console::Field field;
        console::scanField(field);
        if (field.length < 0 || field.length > console::kFieldCapacity || field.text[field.length] != '\0')
            std::abort();
        check(console::fieldValue(field), expected, "the typed line");
    }
    platform::installConsole(nullptr);
    return 0;
}
