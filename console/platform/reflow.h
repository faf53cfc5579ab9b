// What a console does to its text when its width changes: it wraps it
// again, as a console whose buffer is narrowed or widened does, so that
// every line the program wrote stays whole and in order.
//
// A line of text that a write carried past the end of a row goes on in the
// row below: the row "continues". The marks are kept as the program
// writes, from what the console sees: a write that fills a row to its last
// cell, followed at once by one at the first cell of the next row (after
// any scroll in between), is one line; anything else that reaches a row's
// last cell ends its line there. At a new width the rows of each line are
// joined, the blanks that end it dropped (but for those before the
// cursor), and cut again at the new width.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace platform {

class WrapMarks {
public:
    explicit WrapMarks(int rows = 0) : continues_(size_t(rows), 0) {}

    bool continues(int y) const { return y >= 0 && y < rows() && continues_[size_t(y)] != 0; }
    int rows() const { return int(continues_.size()); }

    // A write of `count` cells from column x of row y, on rows of `columns`.
    void wrote(int x, int count, int y, int columns);
    // A fill, or anything else that changes cells and continues nothing.
    void filled(int x, int count, int y, int columns);
    // Rows top..bottom of the whole width moved up by `shift`; blank rows
    // came in at the bottom.
    void scrolled(int top, int bottom, int shift);
    // Cells of part of the width moved: the rows touched end their lines.
    void rowsChanged(int top, int bottom);
    void assign(std::vector<char> continues);
    void set(int y, bool continues) {
        if (y >= 0 && y < rows()) continues_[size_t(y)] = continues ? 1 : 0;
    }

private:
    std::vector<char> continues_;
    int open_ = -1;  // a row whose last cell the last write filled
};

// The rows of one console laid out again at a new width. `rows[y]` are the
// cells of row y; the result holds every line of them, wrapped at `width`,
// from the first row on: as many rows as that takes, which may be more or
// fewer than before.
template <class Cell>
struct Reflowed {
    std::vector<std::vector<Cell>> rows;
    std::vector<char> continues;
    int cursorX = 0, cursorY = 0;

    // The first of them on a screen of `height` rows whose cursor stood on
    // row `cursorRowBefore`: the cursor's row never moves down (what the
    // rows above it gained in wrapping leaves by the top, as output that
    // scrolls would), and stays on the screen.
    int firstShown(int cursorRowBefore, int height) const {
        return std::max(0, cursorY - std::max(0, std::min(cursorRowBefore, height - 1)));
    }
};

template <class Cell, class IsBlank>
Reflowed<Cell> reflow(const std::vector<std::vector<Cell>>& rows, const WrapMarks& marks, int cursorX, int cursorY,
                      int width, Cell blank, IsBlank isBlank) {
    Reflowed<Cell> out;
    std::vector<Cell> line;
    for (int first = 0; first < int(rows.size());) {
        int last = first;
        while (last + 1 < int(rows.size()) && marks.continues(last)) ++last;
        line.clear();
        for (int y = first; y <= last; ++y) line.insert(line.end(), rows[size_t(y)].begin(), rows[size_t(y)].end());
        const bool hasCursor = cursorY >= first && cursorY <= last;
        size_t cursorAt = 0;
        if (hasCursor) {
            for (int y = first; y < cursorY; ++y) cursorAt += rows[size_t(y)].size();
            cursorAt += size_t(cursorX);
        }
        size_t length = line.size();
        while (length > 0 && isBlank(line[length - 1])) --length;
        if (hasCursor) length = std::max(length, cursorAt);
        // The cursor just after a full row stands at the start of the next.
        size_t count = std::max<size_t>(1, (length + size_t(width) - 1) / size_t(width));
        if (hasCursor && cursorAt == count * size_t(width)) ++count;
        if (hasCursor) {
            out.cursorY = int(out.rows.size() + cursorAt / size_t(width));
            out.cursorX = int(cursorAt % size_t(width));
        }
        for (size_t r = 0; r < count; ++r) {
            std::vector<Cell> row(size_t(width), blank);
            for (size_t x = 0; x < size_t(width) && r * size_t(width) + x < length; ++x)
                row[x] = line[r * size_t(width) + x];
            out.rows.push_back(std::move(row));
            out.continues.push_back(r + 1 < count ? 1 : 0);
        }
        first = last + 1;
    }
    return out;
}

// The rows of a line that has begun to leave the top of the screen while
// its end is still on it: a resize wraps the line again whole, from them.
template <class Cell>
struct OpenLine {
    static constexpr size_t kMostRows = 400;
    std::vector<std::vector<Cell>> rows;

    // A row left the top; `continues`: its line goes on in the next row.
    void left(const std::vector<Cell>& row, bool continues) {
        if (!continues) {
            rows.clear();
            return;
        }
        rows.push_back(row);
        if (rows.size() > kMostRows) rows.erase(rows.begin());
    }
};

// `above` (rows that have left the top, with their marks) and the screen's
// rows, wrapped again at `width`; the cursor stands among the screen's.
template <class Cell, class IsBlank>
Reflowed<Cell> reflowWithRowsAbove(std::vector<std::vector<Cell>> above, std::vector<char> aboveMarks,
                                   const std::vector<std::vector<Cell>>& rows, const WrapMarks& marks, int cursorX,
                                   int cursorY, int width, Cell blank, IsBlank isBlank) {
    const int count = int(above.size());
    for (int y = 0; y < int(rows.size()); ++y) {
        above.push_back(rows[size_t(y)]);
        aboveMarks.push_back(marks.continues(y) ? 1 : 0);
    }
    WrapMarks all;
    all.assign(std::move(aboveMarks));
    return reflow(above, all, cursorX, cursorY + count, width, blank, isBlank);
}

}  // namespace platform
