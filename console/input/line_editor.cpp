#include "console/input/line_editor.h"

#include "console/input/line_model.h"

#include <algorithm>
#include <cstdint>

#include "console/keys/key_source.h"
#include "console/output/plain_output.h"
#include "console/output/report.h"
#include "console/output/view.h"
#include "console/output/writer.h"
#include "console/platform/platform.h"

namespace console {

namespace {

struct CellPosition {
    int row;
    int column;
};

// The cell `delta` cells after (row, column) in row order, wrapping at `width`.
CellPosition offsetPosition(int row, int column, int64_t delta, int width) {
    int64_t p = int64_t(row - 1) * width + (column - 1) + delta;
    int64_t newRow = p >= 0 ? p / width : -((-p + width - 1) / width);
    int64_t newColumn = p - newRow * width;
    return CellPosition{int(newRow + 1), int(newColumn + 1)};
}

// The cursor stays where it is; setCursor reads row and column 0 as "keep".
CursorResult keepCursor(int visibility) { return setCursor(0, 0, visibility); }

// Moves the cursor to a cell of the view. A cell outside the view is refused
// and the cursor stays, also in row 0, which setCursor would read as "keep
// the row".
void moveCursorTo(int row, int column, int visibility) {
    if (row < 1 || setCursor(row, column, visibility).status != 0) keepCursor(visibility);
}

class LineEditor {
public:
    std::string run();

private:
    void waitForKey();
    void followResize();
    void writeBlanks(int64_t count);
    void paint(const LineChange& change);
    void paintInsert(size_t at, size_t count);
    void paintRemove(size_t at, size_t count);
    void moveCursorBy(int64_t delta);
    void readCursor();

    LineModel model;  // the line, the cursor's index in it and the width
    int column = 0, row = 0;
    int height = 25;
};

void LineEditor::readCursor() {
    ViewPoint cursor = getCursor();
    column = cursor.column;
    row = cursor.row;
}

// Waits for a key, sleeping until the console has something: input, or a
// change of size, after which the line is laid out again at once.
void LineEditor::waitForKey() {
    flushBeforeWait();
    for (;;) {
        bool available = keyAvailable();
        readView();
        ViewExtent size = viewSize();
        if (size.columns != model.width || size.rows != height) {
            model.width = size.columns;
            height = size.rows;
            followResize();
            keepCursor(1);
        }
        if (available) return;
        platform::console().waitForInput(platform::kWaitUntilInput);
    }
}

// The view has a new size: the console wrapped its text again at the new
// width, as consoles do, so the line stands around the cursor in row order.
// Only a line that began above the view (the console gave up top rows to
// keep the cursor's row) is written again, whole, from the top-left cell.
void LineEditor::followResize() {
    readCursor();
    const int64_t len = int64_t(model.text.size()), at = int64_t(model.index);
    if (offsetPosition(row, column, -at, model.width).row >= 1) return;
    keepCursor(0);
    row = 1;
    column = 1;
    moveCursorTo(row, column, -1);
    writeConsole(model.text.data(), model.text.size(), 0);
    if (len > 0) {
        CellPosition last = offsetPosition(row, column, len - 1, model.width);
        row -= std::max(0, last.row - height);
    }
    moveCursorBy(at);
}

void LineEditor::writeBlanks(int64_t count) {
    static const char blanks[] = "                                                                ";
    for (int64_t left = count; left > 0;) {
        size_t chunk = size_t(std::min<int64_t>(left, int64_t(sizeof blanks - 1)));
        writeConsole(blanks, chunk, 0);
        left -= int64_t(chunk);
    }
}

std::string LineEditor::run() {
    ViewExtent size = viewSize();
    model.width = size.columns;
    height = size.rows;
    bool wasVisible = (keepCursor(-1).position & kCursorWasVisible) != 0;
    keepCursor(1);
    for (;;) {
        readCursor();
        waitForKey();
        readCursor();
        Key key;
        if (!keyFromText(readKeyText(), key)) continue;
        paint(applyKey(model, key));
        keepCursor(1);
        if (key == Key::Enter || key == Key::LineFeed) break;
    }
    readCursor();
    moveCursorBy(int64_t(model.text.size() - model.index));
    keepCursor(wasVisible ? 1 : 0);
    return std::move(model.text);
}

// Puts what a key changed on the screen.
void LineEditor::paint(const LineChange& change) {
    switch (change.kind) {
    case LineChange::Kind::None: break;
    case LineChange::Kind::Move: moveCursorBy(change.move); break;
    case LineChange::Kind::Insert: paintInsert(change.at, change.count); break;
    case LineChange::Kind::Remove:
        if (change.movesFirst) moveCursorBy(change.move);
        paintRemove(change.at, change.count);
        break;
    case LineChange::Kind::Beep: beep(); break;
    }
}

// `count` bytes were put in at `at`, where the cursor stands: the line is
// written again from there on.
void LineEditor::paintInsert(size_t at, size_t count) {
    keepCursor(0);
    int savedColumn = column, savedRow = row;
    const std::string& line = model.text;
    const size_t newLen = line.size(), len = newLen - count, idx = at;
    writeConsole(line.data() + idx, newLen - idx, 0);
    readCursor();
    bool appending = idx == len;
    CellPosition end = offsetPosition(savedRow, savedColumn, int64_t(newLen - idx), model.width);
    bool viewScrolled = end.row > height + 1 || (end.row == height + 1 && end.column > 1);
    if (!appending && viewScrolled) {
        moveCursorBy(-int64_t(len - idx));
    } else {
        column = savedColumn;
        row = savedRow;
        moveCursorBy(int64_t(count));
    }
}

// `count` bytes at `at`, where the cursor stands, were taken out: the rest
// of the line is written again and the cells it no longer covers blanked.
void LineEditor::paintRemove(size_t at, size_t count) {
    keepCursor(0);
    const std::string& line = model.text;
    writeConsole(line.data() + at, line.size() - at, 0);
    writeBlanks(int64_t(count));
    moveCursorTo(row, column, -1);
}

void LineEditor::moveCursorBy(int64_t delta) {
    CellPosition target = offsetPosition(row, column, delta, model.width);
    row = target.row;
    column = target.column;
    if (row == height + 1 && column == 1) {
        moveCursorTo(height, model.width, -1);
        writeConsole("\r\n", 2, 0);
    } else {
        moveCursorTo(row, column, -1);
    }
}

}  // namespace

std::string editLine() {
    LineEditor editor;
    return editor.run();
}

}  // namespace console
