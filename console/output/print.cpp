#include "console/output/print.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "console/output/number_text.h"
#include "console/output/plain_output.h"
#include "console/output/report.h"
#include "console/output/view.h"
#include "console/output/writer.h"
#include "console/platform/platform.h"
#include "console/session/session.h"

namespace console {

namespace {

// This session's state.
ConsoleStream& stream() { return session().stream; }
bool& streamReady() { return session().streamReady; }
ConsoleStream& reportStream() { return session().reportStream; }

// Where printed items go: the console, through its stream, and the report.
struct Target {
    ConsoleStream& stream;
    void (*write)(const char* bytes, size_t length);
};

void toConsole(const char* bytes, size_t length) { writeConsole(bytes, length, 0); }

Target screen() {
    consoleStream();
    return Target{stream(), toConsole};
}
Target reportTarget() { return Target{reportStream(), writeReport}; }

// After `length` bytes went to a target: the column is the count of bytes
// after the last CR or LF, or grows by all of them, modulo the width.
void applyColumnRule(ConsoleStream& s, const char* bytes, size_t length) {
    size_t i = length;
    while (i > 0 && bytes[i - 1] != '\r' && bytes[i - 1] != '\n') --i;
    int64_t column = i == 0 ? int64_t(s.column) + int64_t(length) : int64_t(length - i);
    if (s.width != 0) column %= s.width;
    s.column = int32_t(column);
}

void writeTo(Target t, const char* bytes, size_t length) {
    t.write(bytes, length);
    applyColumnRule(t.stream, bytes, length);
}

void moveToNextZone(Target t) {
    const ConsoleStream& s = t.stream;
    int32_t next = (s.column / kZoneWidth + 1) * kZoneWidth;
    // Made on unsigned numbers: a width below 14 never forces a new line.
    if (uint32_t(next + 1) > uint32_t(s.width - kZoneWidth)) {
        writeTo(t, "\r\n", 2);
        return;
    }
    static const char blanks[kZoneWidth + 1] = "              ";
    writeTo(t, blanks, size_t(next - s.column));
}

void separate(Target t, int mask) {
    if (mask & (kEndLine | kEndLineToo))
        writeTo(t, "\r\n", 2);
    else if (mask & kNextZone)
        moveToNextZone(t);
}

void print(Target t, const char* text, size_t length, int mask) {
    if (length != 0) writeTo(t, text, length);
    separate(t, mask);
}

}  // namespace

ConsoleStream& consoleStream() {
    if (!streamReady()) {
        streamReady() = true;
        stream().width = viewSize().columns;
        stream().column = loadedView().empty() ? 0 : getCursor().column - 1;
        if (stream().column < 0) stream().column = 0;
    }
    return stream();
}

void writeThroughStream(const char* bytes, size_t length) { writeTo(screen(), bytes, length); }

int printSeparator(int mask) {
    separate(screen(), mask);
    if (reportOpen()) separate(reportTarget(), mask);
    return 0;
}

int printText(const char* text, size_t length, int mask) {
    print(screen(), text, length, mask);
    if (reportOpen()) print(reportTarget(), text, length, mask);
    return 0;
}

void reportOnly(const char* text, size_t length, int mask) {
    if (reportOpen()) print(reportTarget(), text, length, mask);
}

void screenOnly(const char* text, size_t length, int mask) { print(screen(), text, length, mask); }

int printTextZ(const char* text, int mask) { return printText(text, text ? std::strlen(text) : 0, mask); }

int printSingle(float value, int mask) {
    char buffer[7 + 9];
    return printTextZ(formatNumber(double(value), 7, true, buffer), mask);
}

std::string singleText(float value) {
    char buffer[7 + 9];
    const char* text = formatNumber(double(value), 7, true, buffer);
    return text != nullptr ? text : "";
}

void reportError(const char* text) {
    flushPlain();
    std::string line = std::string(text) + "\n";
    platform::console().writeStandardError(line.data(), line.size());
}

void clearScreen(uint32_t mode) {
    ConsoleStream& s = consoleStream();
    const ConsoleView& v = loadedView();
    if (!v.empty() && mode != 1) {
        int firstRow = v.top, lastRow = v.bottom;
        if (mode == kClearPrintRegion || mode == 2) {
            RowRange region = printRegion();
            firstRow = v.top + region.first - 1;
            lastRow = v.top + region.last - 1;
        }
        platform::Console& con = platform::console();
        platform::ScreenBufferInfo info{};
        const bool infoRead = con.getScreenBufferInfo(info);
        uint16_t attribute = infoRead ? info.attribute : 7;
        int width = v.width();
        // Where the rows to clear are the whole buffer (as on a terminal),
        // they first move up and out of it, into the terminal's history; so
        // do those of a print region that begins at the top of a buffer the
        // window shows whole (a terminal that changed its size since the
        // region was fixed), as far as the buffer goes.
        const bool wholeBufferShown = infoRead && v.top == 0 && v.bottom == info.size.y - 1;
        if (infoRead && firstRow == 0 && (lastRow == info.size.y - 1 || wholeBufferShown)) {
            lastRow = std::min<int>(lastRow, info.size.y - 1);
            platform::Rect rows{v.left, int16_t(firstRow), v.right, int16_t(lastRow)};
            con.scrollBuffer(rows, platform::Coord{v.left, int16_t(firstRow - (lastRow - firstRow + 1))},
                             platform::CharCell{' ', attribute});
        }
        for (int row = lastRow; row >= firstRow; --row) {
            platform::Coord start{v.left, int16_t(row)};
            con.fillAttribute(attribute, width, start);
            con.fillCharacter(' ', width, start);
        }
        placeCursorAt(v.left, firstRow, -1);
    }
    s.column = 0;
    reportStream().column = 0;
}

}  // namespace console
