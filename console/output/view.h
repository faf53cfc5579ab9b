// The ConsoleView (the part of the screen buffer that output uses, with the
// print region and the writer's pending line feed) and the cursor operations
// in its 1-based coordinates.
#pragma once

#include <cstdint>

namespace console {

struct ConsoleView {
    int16_t left = 0;    // always 0 after a successful read
    int16_t top = 0;     // top row of the window
    int16_t right = 0;   // buffer width - 1
    int16_t bottom = 0;  // bottom row of the window
    int32_t regionTop = 1;
    int32_t regionBottom = 0;  // 0 until the first printRegion, then fixed
    bool pendingLineFeed = false;
    bool loaded = false;

    int width() const { return right - left + 1; }
    int height() const { return bottom - top + 1; }
    // Empty when standard output is not a console.
    bool empty() const { return left == right || top == bottom; }
};

struct ViewPoint {
    int column = 0;
    int row = 0;
};

struct ViewExtent {
    int columns = 0;
    int rows = 0;
};

struct RowRange {
    int first = 0;
    int last = 0;
};

struct CursorResult {
    int status = 0;         // 0, or 1 when the row or column is out of range
    uint32_t position = 0;  // row << 8 | column (low bytes), 0x10000 when the cursor was visible
};

inline constexpr uint32_t kCursorWasVisible = 0x10000;

// The view, read at its first need.
ConsoleView& loadedView();
// Reads the view again (the end of every console write does).
void readView();
void resetViewState();

ViewExtent viewSize();   // 80 x 25 for an empty view
RowRange printRegion();  // fixes regionBottom at its first call
ViewPoint getCursor();   // 1-based view coordinates; (0, 0) when unreadable
// Row and column are 1-based view coordinates, 0 keeping the current one;
// visibility -1 keeps, 0 hides, anything else shows.
CursorResult setCursor(int row, int column, int visibility);
void beep();

// Places the cursor at a screen-buffer cell and clears the pending line
// feed; a visibility of 0 or more also sets the cursor's visibility.
void placeCursorAt(int column, int row, int visibility);

}  // namespace console
