// The console writer on an in-memory console of any size: random writes,
// empty writes that carry out a pending line feed, and cursor placements.
// The cursor always stays inside the buffer and no cell is asked for
// outside it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "console/keys/lifecycle.h"
#include "console/output/view.h"
#include "console/output/writer.h"
#include "console/platform/memory_console.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 5) return 0;
    const int width = 2 + data[0] % 100;
    const int bufferHeight = 2 + data[1] % 60;
    const int windowHeight = 2 + data[2] % (bufferHeight - 1);
    platform::MemoryConsole con(width, bufferHeight, windowHeight);
    con.setWindowTop(data[3] % (bufferHeight - windowHeight + 1));
    con.setCursorPosition({int16_t(data[4] % width), int16_t(con.window().top + data[4] % windowHeight)});
    platform::installConsole(&con);
    console::resetConsoleLayer();
    size_t at = 5;
    while (at < size) {
        const uint8_t op = data[at++];
        const size_t length = std::min<size_t>(size - at, op & 0x3F);
        switch (op >> 6) {
        case 0:
        case 1: console::writeConsole(reinterpret_cast<const char*>(data + at), length, 0); break;
        case 2: console::writeConsole(nullptr, 0, console::kWriteEvenIfEmpty); break;
        case 3:
            if (at + 1 < size) console::setCursor(data[at] % (windowHeight + 2), data[at + 1] % (width + 2), -1);
            break;
        }
        at += length;
        const platform::Coord c = con.cursor();
        if (c.x < 0 || c.x >= width || c.y < 0 || c.y >= bufferHeight) std::abort();
        if (con.outsideRequests != 0) std::abort();
        const platform::Rect w = con.window();
        if (w.top < 0 || w.bottom >= bufferHeight || w.bottom - w.top + 1 != windowHeight) std::abort();
    }
    platform::installConsole(nullptr);
    return 0;
}
