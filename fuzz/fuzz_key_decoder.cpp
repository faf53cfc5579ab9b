// The terminal key decoder on any bytes: the same events whether the bytes
// come at once or in pieces, and only well-formed key codes from them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "console/keys/key_ring.h"
#include "console/keys/key_source.h"
#include "console/keys/lifecycle.h"
#include "console/platform/memory_console.h"
#include "console/platform/terminal/key_decoder.h"

namespace {

bool same(const platform::KeyEvent& a, const platform::KeyEvent& b) {
    return a.keyDown == b.keyDown && a.virtualKey == b.virtualKey && a.scanCode == b.scanCode &&
           a.character == b.character && a.modifiers == b.modifiers;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const bool utf8 = data[0] & 1;
    const size_t piece = 1 + data[1] % 7;
    const char* bytes = reinterpret_cast<const char*>(data + 2);
    size -= 2;

    platform::terminal::KeyDecoder whole(utf8), pieces(utf8);
    std::vector<platform::KeyEvent> a, b;
    whole.feed(bytes, size, 0, a);
    for (size_t at = 0; at < size; at += piece) pieces.feed(bytes + at, std::min(piece, size - at), 0, b);
    whole.expire(10000, a);
    pieces.expire(10000, b);
    if (a.size() != b.size()) std::abort();
    for (size_t i = 0; i < a.size(); ++i)
        if (!same(a[i], b[i])) std::abort();
    if (whole.msUntilExpiry(10000) != -1) std::abort();  // nothing waits after the timeouts

    platform::MemoryConsole con(80, 25, 25);
    platform::installConsole(&con);
    console::resetConsoleLayer();
    for (const platform::KeyEvent& e : a) console::handleKeyEvent(e);
    for (console::KeyCode code; console::takeKey(code);)
        if (code < 0 || (code > 255 && (code & 0xFF) != 0xFF) || code > 0xFFFF) std::abort();
    platform::installConsole(nullptr);
    return 0;
}
