// The console writer on an in-memory console of any size: random writes,
// empty writes that carry out a pending line feed, and cursor placements.
// The cursor always stays inside the buffer and no cell is asked for
// outside it. Where the window is the whole buffer, the same bytes (without
// BEL and BS) written at once or in two writes leave the same cells and the
// same cursor.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/console_layer.h"
#include "console/output/view.h"
#include "console/output/writer.h"
#include "console/platform/memory_console.h"

namespace {

// The console after `text` went to it in writes that end at `splits`.
platform::MemoryConsole afterWrites(int width, int height, platform::Coord start, const std::string& text,
                                    const std::vector<size_t>& splits) {
    platform::MemoryConsole con(width, height, height);
    con.setCursorPosition(start);
    platform::installConsole(&con);
    console::ConsoleLayer layer;
    size_t from = 0;
    for (size_t to : splits) {
        console::writeConsole(text.data() + from, to - from, 0);
        from = to;
    }
    platform::installConsole(nullptr);
    return con;
}

void checkSplitWrites(const uint8_t* data, size_t size) {
    const int width = 1 + data[0] % 40, height = 1 + data[1] % 12;
    const platform::Coord start{int16_t(data[2] % width), int16_t(data[3] % height)};
    std::string text;
    for (size_t i = 5; i < size; ++i)
        if (data[i] != '\a' && data[i] != '\b') text += char(data[i]);
    const size_t split = text.empty() ? 0 : data[4] % (text.size() + 1);
    const platform::MemoryConsole once = afterWrites(width, height, start, text, {text.size()});
    const platform::MemoryConsole twice = afterWrites(width, height, start, text, {split, text.size()});
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (once.cell(x, y).character != twice.cell(x, y).character) std::abort();
    if (once.cursor().x != twice.cursor().x || once.cursor().y != twice.cursor().y) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 5) return 0;
    checkSplitWrites(data, size);
    const int width = 2 + data[0] % 100;
    const int bufferHeight = 2 + data[1] % 60;
    const int windowHeight = 2 + data[2] % (bufferHeight - 1);
    platform::MemoryConsole con(width, bufferHeight, windowHeight);
    con.setWindowTop(data[3] % (bufferHeight - windowHeight + 1));
    con.setCursorPosition({int16_t(data[4] % width), int16_t(con.window().top + data[4] % windowHeight)});
    platform::installConsole(&con);
    console::ConsoleLayer layer;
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
