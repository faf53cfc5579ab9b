/*
 * Infers which rows run on into the next from the order of writes. A write reaching the last
 * column leaves its row open; if the next one starts at column 0 just below, the rows are joined.
 * Fills and row changes drop the open row, while scrolls move it.
 */
#include "console/platform/reflow.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace platform {

void WrapMarks::wrote(int x, int count, int y, int columns) {
    if (y < 0 || y >= rows() || count <= 0) return;
    // Tested before open_ is replaced below, since it still names the previous write's row.
    if (x == 0 && open_ >= 0 && y == open_ + 1) continues_[size_t(open_)] = 1;
    if (x + count >= columns) {
        continues_[size_t(y)] = 0;
        open_ = y;
    } else {
        open_ = -1;
    }
}

void WrapMarks::filled(int x, int count, int y, int columns) {
    open_ = -1;
    if (count <= 0) return;
    // With 80 columns, 100 cells from column 70 give ends 170, 90 and 10: two rows lose their
    // marks, the third keeps its own.
    for (int64_t end = int64_t(x) + count; y >= 0 && y < rows() && end >= columns; ++y, end -= columns)
        continues_[size_t(y)] = 0;
}

void WrapMarks::scrolled(int top, int bottom, int shift) {
    top = std::max(top, 0);
    bottom = std::min(bottom, rows() - 1);
    if (top > bottom || shift <= 0) return;
    shift = std::min(shift, bottom - top + 1);
    std::rotate(continues_.begin() + top, continues_.begin() + top + shift, continues_.begin() + bottom + 1);
    std::fill(continues_.begin() + bottom - shift + 1, continues_.begin() + bottom + 1, 0);
    // The open row moves up with its text, or is forgotten once shifted above top.
    if (open_ >= top && open_ <= bottom) open_ = open_ - shift >= top ? open_ - shift : -1;
}

void WrapMarks::rowsChanged(int top, int bottom) {
    open_ = -1;
    for (int y = std::max(top, 0); y <= std::min(bottom, rows() - 1); ++y) continues_[size_t(y)] = 0;
}

void WrapMarks::assign(std::vector<char> continues) {
    continues_ = std::move(continues);
    open_ = -1;
}

}  // namespace platform
