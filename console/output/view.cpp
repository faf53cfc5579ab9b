/*
 * Keeps the session's view of the screen buffer and converts between its 1-based coordinates and
 * the buffer's 0-based cells. The view is read at first need and then held until readView runs
 * again; the print region is not refitted when the view changes. setCursor checks its arguments
 * against both, then moves through placeCursorAt.
 */
#include "console/output/view.h"

#include "console/keys/handles.h"
#include "console/output/print.h"
#include "console/platform/platform.h"
#include "console/session/session.h"

namespace console {

namespace {

// This session's state.
ConsoleView& view() { return session().view; }

}  // namespace

// Takes the buffer's full width but only the window's rows. The pending line feed is left alone,
// because the writer sets it just before calling this.
void readView() {
    consoleOutputHandle();
    platform::ScreenBufferInfo info{};
    if (platform::console().getScreenBufferInfo(info)) {
        view().left = 0;
        view().top = info.window.top;
        view().right = int16_t(info.size.x - 1);
        view().bottom = info.window.bottom;
    } else {
        view().left = view().top = view().right = view().bottom = 0;
    }
    // Set after a failed read too, so loadedView does not ask again.
    view().loaded = true;
}

ConsoleView& loadedView() {
    if (!view().loaded) readView();
    return view();
}

ViewExtent viewSize() {
    const ConsoleView& v = loadedView();
    if (v.empty()) return ViewExtent{80, 25};
    return ViewExtent{v.width(), v.height()};
}

RowRange printRegion() {
    if (view().regionBottom == 0) view().regionBottom = viewSize().rows;
    return RowRange{view().regionTop, view().regionBottom};
}

ViewPoint getCursor() {
    const ConsoleView& v = loadedView();
    platform::ScreenBufferInfo info{};
    if (!platform::console().getScreenBufferInfo(info)) return ViewPoint{0, 0};
    if (v.empty()) return ViewPoint{info.cursor.x, info.cursor.y};
    // With the view's top at 25, buffer row 30 is view row 6.
    return ViewPoint{info.cursor.x + 1 - v.left, info.cursor.y + 1 - v.top};
}

void placeCursorAt(int column, int row, int visibility) {
    platform::Console& con = platform::console();
    if (visibility >= 0) {
        platform::CursorInfo info;
        con.getCursorInfo(info);
        info.visible = visibility != 0;
        con.setCursorInfo(info);
    }
    // The cursor leaves the cell where the line feed was waiting; if the flag stayed set, the next
    // write would start one row too low.
    view().pendingLineFeed = false;
    con.setCursorPosition(platform::Coord{int16_t(column), int16_t(row)});
}

CursorResult setCursor(int row, int column, int visibility) {
    RowRange region = printRegion();
    int columns = viewSize().columns;
    if ((row != 0 && (row < region.first || row > region.last)) || (column != 0 && (column < 1 || column > columns)))
        return CursorResult{1, 0};
    ConsoleStream& stream = consoleStream();
    ViewPoint current = getCursor();
    int usedColumn = column != 0 ? column : current.column;
    int usedRow = row != 0 ? row : current.row;
    platform::CursorInfo info;
    // A cursor whose information cannot be read counts as visible, the
    // console's own default.
    bool wasVisible = !platform::console().getCursorInfo(info) || info.visible;
    // Row 3, column 10 gives 0x030A, or 0x1030A when the cursor was visible.
    uint32_t position = (uint32_t(usedRow & 0xFF) << 8) | uint32_t(usedColumn & 0xFF);
    if (wasVisible) position |= kCursorWasVisible;
    const ConsoleView& v = loadedView();
    int bufferColumn = usedColumn, bufferRow = usedRow;
    if (!v.empty()) {
        bufferColumn = usedColumn + v.left - 1;
        bufferRow = usedRow + v.top - 1;
    }
    placeCursorAt(bufferColumn, bufferRow, visibility);
    // The stream counts columns from 0; changing the row alone leaves its count.
    if (column != 0) stream.column = column - 1;
    return CursorResult{0, position};
}

void beep() { platform::console().beep(1000, 250); }

}  // namespace console
