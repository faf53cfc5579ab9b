// The ConsoleView (the part of the screen buffer that output uses, with the
// print region and the writer's pending line feed) and the cursor operations
// in its 1-based coordinates.
#pragma once

#include "console/session/session.h"

#include <cstdint>

namespace console {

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
