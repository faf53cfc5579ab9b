/*
 * Puts bytes on the console as character cells, handling control bytes, wrapping and scrolling
 * itself. writeConsole hands the bytes to the plain output when the view is empty; otherwise one
 * ConsoleWrite lives for the call. It copies the area and cursor, carries out a line feed left by
 * the previous write, scans the bytes, and in end() places the real cursor and window. Ordinary
 * bytes are staged and reach the screen when a cursor move, a full buffer or the end of the scan
 * forces them out.
 */
#include "console/output/writer.h"

#include <algorithm>
#include <cstdint>

#include "console/output/plain_output.h"
#include "console/output/view.h"
#include "console/platform/platform.h"

namespace console {

namespace {

// Also the longest run that scan passes to stage, so that a run fits once the buffer has been
// written out.
constexpr size_t kStagingSize = 1024;
const char kEightBlanks[] = "        ";

// The working record of one console write, in screen-buffer coordinates.
class ConsoleWrite {
public:
    explicit ConsoleWrite(ConsoleView& view);
    void carryOutPendingLineFeed();
    void scan(const char* bytes, size_t length);
    void end();

private:
    void stage(const char* bytes, size_t count);
    void move(int dx, int dy);
    void writeOut();
    void scrollIfBelowArea();
    void scroll(int rows);
    void scrollArea(int rows);
    void blankRows(int first, int last);
    int areaWidth() const { return areaRight - areaLeft + 1; }

    ConsoleView& view;
    platform::Console& con;
    int areaLeft, areaRight, areaTop, areaBottom;
    // Chooses how to scroll: the window or whole buffer when true, only the area's rows when
    // false.
    bool areaIsView;
    int cursorColumn, cursorRow;
    int bufferWidth, bufferHeight;
    uint16_t attribute;
    int viewTop;
    char staged[kStagingSize];
    size_t stagedCount = 0;
    // A cursor move came after the last writeOut, so a scroll may still be due.
    bool moved = false;
    // The column where the cursor will stand once the staged bytes are written; cursorColumn
    // itself lags behind until writeOut.
    int trackedColumn = 0;
};

ConsoleWrite::ConsoleWrite(ConsoleView& v) : view(v), con(platform::console()) {
    RowRange region = printRegion();
    areaLeft = view.left;
    areaRight = view.left + view.width() - 1;
    areaTop = view.top + region.first - 1;
    areaBottom = view.top + region.last - 1;
    viewTop = view.top;
    platform::ScreenBufferInfo info{};
    if (con.getScreenBufferInfo(info)) {
        cursorColumn = info.cursor.x;
        cursorRow = info.cursor.y;
        bufferWidth = info.size.x;
        bufferHeight = info.size.y;
        attribute = info.attribute;
    } else {
        cursorColumn = areaLeft;
        cursorRow = areaTop;
        bufferWidth = 80;
        bufferHeight = 25;
        attribute = 7;
    }
    // A screen buffer that became smaller than the print region: the area
    // ends with the buffer, so that no output goes to rows that do not exist.
    areaBottom = std::min(areaBottom, bufferHeight - 1);
    areaIsView = areaTop == view.top && areaBottom == view.bottom;
}

// The cursor was left on the bottom-right cell, which already holds a character; without this step
// the next byte would overwrite it.
void ConsoleWrite::carryOutPendingLineFeed() {
    if (!view.pendingLineFeed) return;
    view.pendingLineFeed = false;
    ++cursorRow;
    cursorColumn = areaLeft;
    scrollIfBelowArea();
}

bool isControl(char byte) { return byte == '\a' || byte == '\b' || byte == '\t' || byte == '\n' || byte == '\r'; }

void ConsoleWrite::scan(const char* bytes, size_t length) {
    trackedColumn = cursorColumn;
    for (size_t i = 0; i < length; ++i) {
        switch (bytes[i]) {
        case '\a': beep(); break;
        // Stops at the left edge: it neither returns to the row above nor erases a cell.
        case '\b': move(trackedColumn > areaLeft ? -1 : 0, 0); break;
        // At offset 10 this stages 6 blanks, to reach 16; on a tab stop it stages all 8.
        case '\t': stage(kEightBlanks, size_t(8 - (trackedColumn - areaLeft) % 8)); break;
        case '\n': move(areaLeft - trackedColumn, 1); break;
        case '\r': move(areaLeft - trackedColumn, 0); break;
        default: {  // a run of bytes that show as they are
            size_t end = i + 1;
            while (end < length && end - i < kStagingSize && !isControl(bytes[end])) ++end;
            stage(bytes + i, end - i);
            i = end - 1;
            break;
        }
        }
    }
    // writeOut scrolls before each segment, so only a trailing move needs a scroll here. Text that
    // just filled the bottom row gets none, which leaves end() to recognise that case and defer
    // it.
    if (stagedCount > 0)
        writeOut();
    else if (moved)
        scrollIfBelowArea();
}

void ConsoleWrite::stage(const char* bytes, size_t count) {
    if (stagedCount + count > kStagingSize) writeOut();
    trackedColumn += int(count);
    // Wraps as writeOut will: in an 80-column area starting at 0, column 78 plus 5 bytes gives 3.
    if (trackedColumn > areaRight) trackedColumn = areaLeft + (trackedColumn - areaLeft) % areaWidth();
    std::copy(bytes, bytes + count, staged + stagedCount);
    stagedCount += count;
}

void ConsoleWrite::move(int dx, int dy) {
    // The staged bytes belong before the move. The caller worked out dx from trackedColumn, which
    // is where this leaves the cursor.
    if (stagedCount > 0) writeOut();
    cursorColumn += dx;
    cursorRow += dy;
    trackedColumn = cursorColumn;
    moved = true;
}

// Puts the staged bytes on the screen, one row segment per cell write.
void ConsoleWrite::writeOut() {
    size_t done = 0;
    while (done < stagedCount) {
        if (cursorColumn > areaRight) {  // the view narrowed under the cursor
            cursorColumn = areaLeft;
            ++cursorRow;
        }
        // Five bytes at column 78 of 0..79 go out as 2 cells, then 3 on the next row.
        size_t segment = std::min(stagedCount - done, size_t(areaRight - cursorColumn + 1));
        scrollIfBelowArea();
        platform::CharCell cells[kStagingSize];
        for (size_t i = 0; i < segment; ++i) cells[i] = platform::CharCell{uint8_t(staged[done + i]), attribute};
        if (!con.writeOutput(cells, int(segment), platform::Coord{int16_t(cursorColumn), int16_t(cursorRow)})) break;
        done += segment;
        cursorColumn += int(segment);
        if (cursorColumn == areaRight + 1) {
            cursorColumn = areaLeft;
            ++cursorRow;
        }
    }
    stagedCount = 0;
    moved = false;
}

void ConsoleWrite::scrollIfBelowArea() {
    if (cursorRow > areaBottom) scroll(cursorRow - areaBottom);
}

void ConsoleWrite::scroll(int rows) {
    if (!areaIsView) {
        scrollArea(rows);
        return;
    }
    // Moving the window down keeps the rows above it as history. With 30 buffer rows, the area
    // ending at 28 and the cursor on row 31, the area moves down 1 and the other 2 rows scroll the
    // buffer.
    if (areaBottom + 1 < bufferHeight) {  // the window can still move down
        int k = std::min(rows, bufferHeight - areaBottom - 1);
        areaTop += k;
        areaBottom += k;
        rows -= k;
        if (rows == 0) return;
    }
    if (rows >= bufferHeight) {
        blankRows(areaTop, areaBottom);
    } else {
        platform::Rect source{0, int16_t(rows), int16_t(bufferWidth - 1), int16_t(bufferHeight - 1)};
        con.scrollBuffer(source, platform::Coord{0, 0}, platform::CharCell{' ', attribute});
        // Rows that are neither moved nor moved onto would keep their old text. Scrolling 25 rows
        // by 20 moves 20..24 to 0..4, so 5..24 are blanked.
        if (rows > bufferHeight - rows) blankRows(bufferHeight - rows, bufferHeight - 1);
    }
    cursorRow = areaBottom;
}

// The print region no longer equals the window: only the region scrolls.
void ConsoleWrite::scrollArea(int rows) {
    int height = areaBottom - areaTop + 1;
    if (rows >= height) {
        blankRows(areaTop, areaBottom);
    } else {
        platform::Rect source{int16_t(areaLeft), int16_t(areaTop + rows), int16_t(areaRight), int16_t(areaBottom)};
        con.scrollBuffer(source, platform::Coord{int16_t(areaLeft), int16_t(areaTop)},
                         platform::CharCell{' ', attribute});
        // The same gap inside the area: for rows 5..14 scrolled by 7, rows 8..14 are blanked.
        if (rows > height - rows) blankRows(areaBottom - rows + 1, areaBottom);
    }
    cursorRow = areaBottom;
}

void ConsoleWrite::blankRows(int first, int last) {
    for (int row = first; row <= last; ++row) {
        platform::Coord start{int16_t(areaLeft), int16_t(row)};
        con.fillAttribute(attribute, areaWidth(), start);
        con.fillCharacter(' ', areaWidth(), start);
    }
}

void ConsoleWrite::end() {
    if (cursorColumn == areaLeft && cursorRow == areaBottom + 1) {
        // The bottom-right cell was just written: the scroll waits for the
        // next write, and the cursor shows on that cell meanwhile.
        view.pendingLineFeed = true;
        cursorColumn = areaRight;
        cursorRow = areaBottom;
    } else {
        scrollIfBelowArea();
    }
    con.setCursorPosition(platform::Coord{int16_t(cursorColumn), int16_t(cursorRow)});
    // scroll() only moved the area's numbers; the real window follows here, and must do so before
    // readView takes its rows from it.
    if (areaIsView && areaTop != viewTop)
        con.setWindowInfo(platform::Rect{int16_t(areaLeft), int16_t(areaTop), int16_t(areaRight), int16_t(areaBottom)});
    readView();
}

}  // namespace

// With kWriteEvenIfEmpty, a write of no bytes still carries out a pending line feed and reads the
// view again.
void writeConsole(const char* bytes, size_t length, int flags) {
    if (length == 0 && !(flags & kWriteEvenIfEmpty)) return;
    ConsoleView& view = loadedView();
    if (view.empty()) {
        writePlain(bytes, length);
        return;
    }
    ConsoleWrite write(view);
    write.carryOutPendingLineFeed();
    write.scan(bytes, length);
    write.end();
}

}  // namespace console
