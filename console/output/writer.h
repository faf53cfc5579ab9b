// The console writer: the one way bytes reach the screen.
#pragma once

#include <cstddef>

namespace console {

// Flag: act even when there are no bytes (carries out a pending line feed).
inline constexpr int kWriteEvenIfEmpty = 8;

// Writes the bytes at the cursor: BEL, BS, TAB, LF and CR act, everything
// else lands in cells; wraps at the view's right edge, scrolls at the bottom
// of the print region, defers the scroll after the bottom-right cell, keeps
// the window on the output. With an empty view (output not a console) the
// bytes go unchanged to standard output.
void writeConsole(const char* bytes, size_t length, int flags);

}  // namespace console
