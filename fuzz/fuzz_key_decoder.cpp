// The terminal key decoder on any bytes, in pieces that arrive with gaps of
// time between them, waited for as the terminal backend waits (until input
// comes or the decoder's next timeout, then expire):
// - the same events whether the bytes come at once or in pieces;
// - after a gap longer than both timeouts (a lone ESC, a held Alt) nothing
//   of the earlier bytes changes what the later ones give;
// - a wait the decoder asks for always completes something: it never asks
//   to be woken again at once;
// - printable text gives exactly its characters, as key codes;
// - only well-formed key codes come out of the key source.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/console_layer.h"
#include "console/keys/key_ring.h"
#include "console/keys/key_source.h"
#include "console/platform/memory_console.h"
#include "console/platform/terminal/code_page.h"
#include "console/platform/terminal/key_decoder.h"

namespace {

using platform::KeyEvent;
using platform::terminal::KeyDecoder;

constexpr int64_t kLongAfter = 100000;  // later than every timeout

bool same(const std::vector<KeyEvent>& a, const std::vector<KeyEvent>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].keyDown != b[i].keyDown || a[i].virtualKey != b[i].virtualKey || a[i].scanCode != b[i].scanCode ||
            a[i].character != b[i].character || a[i].modifiers != b[i].modifiers)
            return false;
    return true;
}

std::vector<KeyEvent> atOnce(bool utf8, const std::string& bytes) {
    KeyDecoder decoder(utf8);
    std::vector<KeyEvent> events;
    decoder.feed(bytes.data(), bytes.size(), 0, events);
    decoder.expire(kLongAfter, events);
    if (decoder.msUntilExpiry(kLongAfter) != -1) std::abort();  // nothing waits after the timeouts
    return events;
}

// The key codes that the key source makes of `events`.
std::vector<console::KeyCode> keyCodes(const std::vector<KeyEvent>& events) {
    std::vector<console::KeyCode> codes;
    console::ConsoleLayer layer;
    for (const KeyEvent& e : events) {
        console::handleKeyEvent(e);
        for (console::KeyCode code; console::takeKey(code);) codes.push_back(code);
    }
    return codes;
}

struct Piece {
    std::string bytes;
    int64_t gapBefore;  // milliseconds since the piece before
};

std::vector<Piece> piecesOf(const uint8_t* data, size_t size) {
    static const int64_t kGaps[] = {0,   1,   KeyDecoder::kEscapeTimeoutMs - 1, KeyDecoder::kEscapeTimeoutMs,
                                    200, 999, KeyDecoder::kAltReleaseMs,        KeyDecoder::kAltReleaseMs + 1};
    std::vector<Piece> pieces;
    for (size_t at = 0; at < size;) {
        const uint8_t header = data[at++];
        const size_t length = std::min<size_t>(size - at, 1 + header % 8);
        pieces.push_back(Piece{std::string(reinterpret_cast<const char*>(data + at), length), kGaps[header / 32]});
        at += length;
    }
    return pieces;
}

// Feeds the pieces as the terminal backend would: between two pieces it
// sleeps until the decoder's next timeout and expires, as often as that
// falls before the next piece.
std::vector<KeyEvent> withTime(bool utf8, const std::vector<Piece>& pieces) {
    KeyDecoder decoder(utf8);
    std::vector<KeyEvent> events;
    int64_t now = 0;
    for (const Piece& piece : pieces) {
        const int64_t arrives = now + piece.gapBefore;
        for (int64_t wait; (wait = decoder.msUntilExpiry(now)) >= 0 && now + wait <= arrives;) {
            now += wait;
            decoder.expire(now, events);
            if (decoder.msUntilExpiry(now) == 0) std::abort();  // woken again at once: a busy wait
        }
        now = arrives;
        decoder.feed(piece.bytes.data(), piece.bytes.size(), now, events);
        decoder.expire(now, events);
    }
    decoder.expire(now + kLongAfter, events);
    return events;
}

// What the pieces give when every gap of at least both timeouts starts
// afresh and the bytes between such gaps come at once; empty when a run of
// pieces lasts long enough for a timeout inside it.
bool bySegments(bool utf8, const std::vector<Piece>& pieces, std::vector<KeyEvent>& events) {
    std::string segment;
    int64_t lasted = 0;
    for (const Piece& piece : pieces) {
        if (piece.gapBefore >= KeyDecoder::kAltReleaseMs) {
            std::vector<KeyEvent> some = atOnce(utf8, segment);
            events.insert(events.end(), some.begin(), some.end());
            segment.clear();
            lasted = 0;
        } else if (piece.gapBefore >= KeyDecoder::kEscapeTimeoutMs ||
                   (lasted += piece.gapBefore) >= KeyDecoder::kAltReleaseMs) {
            return false;
        }
        segment += piece.bytes;
    }
    std::vector<KeyEvent> some = atOnce(utf8, segment);
    events.insert(events.end(), some.begin(), some.end());
    return true;
}

// Printable text made from the data: characters of the code page that are
// not controls, as the terminal sends them (UTF-8 or one byte each).
void checkPrintable(bool utf8, const uint8_t* data, size_t size) {
    std::string sent;
    std::vector<console::KeyCode> expected;
    for (size_t i = 0; i < size; ++i) {
        uint8_t byte = utf8 ? uint8_t(0x20 + data[i] % 0xE0) : uint8_t(0x20 + data[i] % 0x5F);
        if (byte == 0x7F) continue;
        if (utf8)
            platform::terminal::appendUtf8(sent, platform::terminal::glyphOfByte(byte));
        else
            sent += char(byte);
        expected.push_back(byte);
    }
    if (keyCodes(atOnce(utf8, sent)) != expected) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const bool utf8 = data[0] & 1;
    const size_t piece = 1 + data[1] % 7;
    data += 2;
    size -= 2;
    platform::MemoryConsole con(80, 25, 25);
    platform::installConsole(&con);

    const std::string all(reinterpret_cast<const char*>(data), size);
    const std::vector<KeyEvent> whole = atOnce(utf8, all);
    KeyDecoder split(utf8);
    std::vector<KeyEvent> pieces;
    for (size_t at = 0; at < size; at += piece) split.feed(all.data() + at, std::min(piece, size - at), 0, pieces);
    split.expire(kLongAfter, pieces);
    if (!same(whole, pieces)) std::abort();

    const std::vector<Piece> timed = piecesOf(data, size);
    const std::vector<KeyEvent> withGaps = withTime(utf8, timed);
    std::vector<KeyEvent> expected;
    if (bySegments(utf8, timed, expected) && !same(withGaps, expected)) std::abort();

    for (const std::vector<KeyEvent>* events : {&whole, &withGaps})
        for (console::KeyCode code : keyCodes(*events))
            if (code < 0 || (code > 255 && (code & 0xFF) != 0xFF) || code > 0xFFFF) std::abort();

    checkPrintable(utf8, data, size);
    platform::installConsole(nullptr);
    return 0;
}
