/*
 * Plays the console in memory, so that tests can script its input and inspect its screen. The
 * screen is one row-major vector of cells, with the cursor, the window and marks_, which records
 * the rows that continue; open_ takes the rows that leave at the top, so that a resize can wrap
 * them again with the rest. Keys and standard input wait in two separate queues, and raw output
 * and error text are gathered in strings. Public switches make single calls fail or come up short,
 * and counters record requests that reach outside the buffer.
 */
#include "console/platform/memory_console.h"

#include "console/platform/us_keyboard.h"
#include "console/platform/reflow.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform {

namespace {
// A wait on empty input this many times in a row means that a test script
// ran out of keys: stop instead of hanging.
constexpr int kIdleWaitLimit = 100000;
}  // namespace

MemoryConsole::MemoryConsole(int width, int bufferHeight, int windowHeight) {
    resize(width, bufferHeight, windowHeight);
}

// Rows pushed out at the top do not enter the history here, whatever keepHistory says;
// resizeAsATerminal follows that switch, and its window covers the whole buffer.
void MemoryConsole::resize(int width, int bufferHeight, int windowHeight) {
    relayout(width, bufferHeight, false);
    window_ = Rect{0, 0, int16_t(width - 1), int16_t(windowHeight - 1)};
}

void MemoryConsole::resizeAsATerminal(int width, int height) {
    relayout(width, height, keepHistory);
    window_ = Rect{0, 0, int16_t(width - 1), int16_t(height - 1)};
}

// The text wrapped again at the new width (reflow.h), from the top row,
// less as many top rows as keep the cursor's row in the buffer.
void MemoryConsole::relayout(int width, int height, bool rowsLeavingToHistory) {
    std::vector<std::vector<CharCell>> rows;
    // The old grid is copied out row by row first, because cells_, width_ and height_ are all
    // replaced below.
    for (int y = 0; y < height_; ++y)
        rows.emplace_back(cells_.begin() + ptrdiff_t(y) * width_, cells_.begin() + ptrdiff_t(y + 1) * width_);
    const CharCell blank{' ', currentAttribute};
    // Sized before open_.rows is moved from. The value 1 passes each row above the screen on as a
    // continuing one.
    std::vector<char> aboveMarks(open_.rows.size(), 1);
    Reflowed<CharCell> laid =
        rows.empty() ? Reflowed<CharCell>{}
                     : reflowWithRowsAbove(std::move(open_.rows), std::move(aboveMarks), rows, marks_, cursor_.x,
                                           cursor_.y, width, blank, [](const CharCell& c) { return c.character == ' '; });
    // A moved-from vector has no specified content; it must be empty before the loop below adds
    // the rows that leave this time.
    open_.rows.clear();
    const int dropped = laid.firstShown(cursor_.y, height);
    cells_.assign(size_t(width) * size_t(height), blank);
    width_ = width;
    height_ = height;
    std::vector<char> continues(size_t(height), 0);
    // With dropped 3 and height 25, rows 0 to 2 leave at the top, rows 3 to 27 become screen rows
    // 0 to 24, and anything from row 28 on is lost.
    for (int y = 0; y < int(laid.rows.size()) && y < dropped + height; ++y) {
        if (y < dropped) {
            if (rowsLeavingToHistory) history.push_back(textOf(laid.rows[size_t(y)]));
            open_.left(laid.rows[size_t(y)], laid.continues[size_t(y)] != 0);
            continue;
        }
        std::copy(laid.rows[size_t(y)].begin(), laid.rows[size_t(y)].end(), cells_.begin() + ptrdiff_t(y - dropped) * width);
        continues[size_t(y - dropped)] = laid.continues[size_t(y)];
    }
    marks_.assign(std::move(continues));
    cursor_.x = int16_t(laid.cursorX);
    cursor_.y = int16_t(laid.cursorY - dropped);
}

// The window keeps its number of rows: 0..24 with a new top of 10 becomes 10..34.
void MemoryConsole::setWindowTop(int top) {
    int rows = window_.bottom - window_.top;
    window_.top = int16_t(top);
    window_.bottom = int16_t(top + rows);
}

// Places text directly, without moving the cursor or touching marks_. It does not wrap: characters
// outside the buffer are skipped. Reading as unsigned char keeps bytes above 127 from turning
// negative.
void MemoryConsole::putText(int x, int y, const std::string& text, uint16_t attribute) {
    for (unsigned char c : text) {
        if (inside(x, y)) at(x, y) = CharCell{c, attribute};
        ++x;
    }
}

void MemoryConsole::queueKey(const KeyEvent& event) {
    InputRecord record;
    record.key = event;
    input_.push_back(record);
}

void MemoryConsole::queueRecord(const InputRecord& record) { input_.push_back(record); }

void MemoryConsole::clearInput() {
    input_.clear();
    stdin_.clear();
}

void MemoryConsole::queueStdin(const std::string& bytes) { stdin_.insert(stdin_.end(), bytes.begin(), bytes.end()); }

bool MemoryConsole::inside(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }

// Makes no check of its own: callers test inside() or clip their ranges first.
CharCell& MemoryConsole::at(int x, int y) { return cells_[size_t(y) * size_t(width_) + size_t(x)]; }

const CharCell& MemoryConsole::cell(int x, int y) const {
    // Character 0, not a blank, so a test can tell a cell outside the buffer from an empty one.
    static const CharCell outside{0, 0};
    return inside(x, y) ? cells_[size_t(y) * size_t(width_) + size_t(x)] : outside;
}

std::string MemoryConsole::textOf(const std::vector<CharCell>& row) {
    std::string text;
    for (const CharCell& c : row) text += char(c.character);
    // For a row of blanks only, find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole
    // text goes. "ab  " gives 1 + 1 = 2 and keeps "ab".
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

std::string MemoryConsole::rowText(int y) const {
    if (y < 0 || y >= height_) return "";
    return textOf(std::vector<CharCell>(cells_.begin() + ptrdiff_t(y) * width_, cells_.begin() + ptrdiff_t(y + 1) * width_));
}

std::vector<std::string> MemoryConsole::windowRows() const {
    std::vector<std::string> rows;
    for (int y = window_.top; y <= window_.bottom; ++y) rows.push_back(rowText(y));
    return rows;
}

Handle MemoryConsole::getStdHandle(StdHandle which) {
    return which == StdHandle::Input ? Handle::Input : Handle::Output;
}

// Failing for a handle that is not a console is how takeHandles learns that input or output is
// redirected.
bool MemoryConsole::getConsoleMode(Handle handle, uint32_t& mode) {
    if (handle == Handle::Input && inputIsConsole) {
        mode = inputMode_;
        return true;
    }
    if (handle == Handle::Output && outputIsConsole) {
        mode = 0x3;
        return true;
    }
    return false;
}

bool MemoryConsole::setConsoleMode(Handle handle, uint32_t mode) {
    // A mode for the output is accepted but not stored: getConsoleMode goes on answering 0x3.
    if (handle != Handle::Input || !inputIsConsole) return handle == Handle::Output && outputIsConsole;
    inputMode_ = mode;
    return true;
}

bool MemoryConsole::getScreenBufferInfo(ScreenBufferInfo& info) {
    if (!outputIsConsole || screenInfoFails) return false;
    info.size = Coord{int16_t(width_), int16_t(height_)};
    info.cursor = cursor_;
    info.attribute = currentAttribute;
    info.window = window_;
    return true;
}

bool MemoryConsole::writeOutput(const CharCell* cells, int count, Coord at_) {
    if (!outputIsConsole) return false;
    ++cellWrites;
    // Counted although the write is clipped and succeeds. At width 80, four cells from column 78
    // reach 82: the request counts as outside, and columns 78 and 79 are written.
    if (at_.y < 0 || at_.y >= height_ || at_.x < 0 || at_.x + count > width_) ++outsideRequests;
    if (at_.y < 0 || at_.y >= height_) return true;  // clipped away entirely
    for (int i = 0; i < count; ++i)
        if (inside(at_.x + i, at_.y)) at(at_.x + i, at_.y) = cells[i];
    marks_.wrote(at_.x, count, at_.y, width_);
    return true;
}

// A terminal's line feed at the bottom of the screen: rows of the whole
// width, down to the bottom of the buffer, moving up out of its top.
void MemoryConsole::keepRowsLeaving(Rect source, Coord destination) {
    const bool wholeWidth = source.left <= 0 && source.right >= width_ - 1 && destination.x == source.left;
    // The first case is a line feed's scroll, rows 1..24 to row 0; the second is clearScreen
    // moving rows 0..24 to row -25.
    const bool outOfTheTop = (destination.y == 0 && source.top > 0) || (destination.y < 0 && source.top == 0);
    // Rows from the top with only blank rows below them move as the whole
    // screen does on a terminal (a print region that the window outgrew).
    bool blankBelow = true;
    for (int y = std::max<int>(source.bottom + 1, 0); y < height_ && blankBelow; ++y) blankBelow = rowText(y).empty();
    if (!wholeWidth || !outOfTheTop || !blankBelow) return;
    // Rows 1..24 moving to 0 give 1 - 0 = 1 row leaving; rows 0..24 moving to -25 give 25. The
    // buffer's height is the upper limit.
    const int leaving = std::min(height_, source.top - destination.y);
    for (int y = 0; y < leaving; ++y) {
        if (keepHistory) history.push_back(rowText(y));
        // Handed over even when no history is kept, since relayout needs these rows to wrap a line
        // that began above the screen.
        open_.left(std::vector<CharCell>(cells_.begin() + ptrdiff_t(y) * width_, cells_.begin() + ptrdiff_t(y + 1) * width_),
                   marks_.continues(y));
    }
}

bool MemoryConsole::scrollBuffer(Rect source, Coord destination, CharCell fill) {
    if (!outputIsConsole) return false;
    // Must come before any cell changes, as it reads the leaving rows from the grid.
    keepRowsLeaving(source, destination);
    if (source.left < 0 || source.top < 0 || source.right >= width_ || source.bottom >= height_) ++outsideRequests;
    // Clip the source to the buffer.
    Rect src = source;
    src.left = int16_t(std::max<int>(src.left, 0));
    src.top = int16_t(std::max<int>(src.top, 0));
    src.right = int16_t(std::min<int>(src.right, width_ - 1));
    src.bottom = int16_t(std::min<int>(src.bottom, height_ - 1));
    if (src.left > src.right || src.top > src.bottom) return false;
    // What clipping cut from the source's left or top shifts the destination equally: a source top
    // of -2 becomes 0, and a destination row of 5 becomes 7.
    int dx = destination.x + (src.left - source.left);
    int dy = destination.y + (src.top - source.top);
    int w = src.right - src.left + 1;
    int h = src.bottom - src.top + 1;
    // Source and destination may overlap, so the cells are copied out before any is overwritten.
    std::vector<CharCell> copy;
    copy.reserve(size_t(w) * size_t(h));
    for (int y = src.top; y <= src.bottom; ++y)
        for (int x = src.left; x <= src.right; ++x) copy.push_back(at(x, y));
    auto inDestination = [&](int x, int y) { return x >= dx && x < dx + w && y >= dy && y < dy + h; };
    // Only source cells that the destination does not cover are filled: moving rows 1..24 to row 0
    // blanks row 24 alone. When the destination lies wholly above the buffer, the whole source is
    // blanked and nothing lands.
    for (int y = src.top; y <= src.bottom; ++y)
        for (int x = src.left; x <= src.right; ++x)
            if (!inDestination(x, y)) at(x, y) = fill;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (inside(dx + x, dy + y)) at(dx + x, dy + y) = copy[size_t(y) * w + x];
    // Whole rows moving up take their marks along. For any other move the span of source and
    // destination together is reported as changed: rows 5..10 moved to 7 give 5..12.
    if (src.left == 0 && src.right == width_ - 1 && dx == 0 && dy < src.top)
        marks_.scrolled(std::max(dy, 0), src.bottom, src.top - dy);
    else
        marks_.rowsChanged(std::min<int>(src.top, dy), std::max<int>(src.bottom, dy + h - 1));
    return true;
}

bool MemoryConsole::fillCells(int count, Coord start, const std::function<void(CharCell&)>& set) {
    if (outputIsConsole && !inside(start.x, start.y)) ++outsideRequests;
    if (!outputIsConsole || !inside(start.x, start.y)) return false;
    // The run goes on into the next row, as the cells are contiguous: at width 80, four cells from
    // column 78 of row 2 are 238 to 241, the last two being columns 0 and 1 of row 3. It stops at
    // the buffer's end, and a negative count fills nothing.
    size_t first = size_t(start.y) * width_ + start.x;
    for (size_t i = first; i < cells_.size() && i < first + size_t(std::max(count, 0)); ++i) set(cells_[i]);
    return true;
}

// marks_ is not told, since the text stays the same.
bool MemoryConsole::fillAttribute(uint16_t attribute, int count, Coord start) {
    return fillCells(count, start, [=](CharCell& c) { c.attribute = attribute; });
}

bool MemoryConsole::fillCharacter(uint8_t character, int count, Coord start) {
    marks_.filled(start.x, count, start.y, width_);
    return fillCells(count, start, [=](CharCell& c) { c.character = character; });
}

bool MemoryConsole::setCursorPosition(Coord at_) {
    if (!outputIsConsole || !inside(at_.x, at_.y)) return false;
    cursor_ = at_;
    return true;
}

bool MemoryConsole::getCursorInfo(CursorInfo& info) {
    if (!outputIsConsole || cursorInfoFails) return false;
    info = cursorInfo_;
    return true;
}

bool MemoryConsole::setCursorInfo(const CursorInfo& info) {
    if (!outputIsConsole || cursorInfoFails) return false;
    cursorInfo_ = info;
    return true;
}

bool MemoryConsole::setWindowInfo(Rect window) {
    // Only the rows are checked against the buffer; a refused window leaves the old one in place.
    if (!outputIsConsole || window.top < 0 || window.bottom >= height_ || window.top > window.bottom) return false;
    window_ = window;
    return true;
}

// Returns -1 when input is no console, 0 when nothing waits, and 1 with the oldest record, which
// stays queued until readInput takes it.
int MemoryConsole::peekInput(InputRecord& record) {
    if (!inputIsConsole) return -1;
    if (input_.empty()) return 0;
    record = input_.front();
    return 1;
}

int MemoryConsole::readInput(InputRecord& record) {
    if (!inputIsConsole) return -1;
    if (input_.empty()) return 0;
    record = input_.front();
    input_.pop_front();
    // Progress was made, so the count towards kIdleWaitLimit starts again.
    idleWaits_ = 0;
    return 1;
}

void MemoryConsole::idle() {
    if (!input_.empty()) return;
    // The hook lets a test supply keys at the moment the program waits; if it queues any, this
    // wait does not count.
    if (onIdle) {
        onIdle(*this);
        if (!input_.empty()) return;
    }
    if (++idleWaits_ > kIdleWaitLimit) {
        std::fputs("MemoryConsole: the program waits for input that the test never gives\n", stderr);
        std::abort();
    }
}

void MemoryConsole::waitForInput(int) { idle(); }

// No time passes in either call. A sleep counts as a wait too, so a loop that polls between sleeps
// also reaches the limit.
void MemoryConsole::sleep(uint32_t) { idle(); }

bool MemoryConsole::setCtrlHandler(CtrlHandler handler, bool add) {
    // Removing clears the handler, whichever one is passed.
    ctrlHandler_ = add ? handler : nullptr;
    return true;
}

uint32_t MemoryConsole::mapVirtualKeyToChar(uint32_t virtualKey) { return usUnshiftedCharacter(virtualKey); }

long MemoryConsole::writeFile(const void* bytes, size_t count) {
    // rawWriteFailAfter is the number of writes that succeed first: with 2, the third call fails.
    // A negative value never fails.
    if (rawWriteFailAfter >= 0 && rawWrites >= size_t(rawWriteFailAfter)) return -1;
    ++rawWrites;
    // Short writes exercise the caller's loop: with a limit of 10, 25 bytes take three calls, of
    // 10, 10 and 5. A limit of 0 returns 0, which writeGathered treats as a failure.
    size_t n = rawWriteLimit >= 0 ? std::min(count, size_t(rawWriteLimit)) : count;
    rawOutput.append(static_cast<const char*>(bytes), n);
    return long(n);
}

long MemoryConsole::readFile(void* bytes, size_t count) {
    ++stdinReads;
    if (stdinReadFails) return -1;
    // An empty queue gives 0, the usual sign of the end of input. Here a limit of 0 means no
    // limit, unlike rawWriteLimit.
    size_t n = std::min(count, stdin_.size());
    if (stdinReadLimit > 0) n = std::min(n, stdinReadLimit);
    std::copy_n(stdin_.begin(), n, static_cast<unsigned char*>(bytes));
    stdin_.erase(stdin_.begin(), stdin_.begin() + ptrdiff_t(n));
    return long(n);
}

void MemoryConsole::writeStandardError(const char* bytes, size_t count) {
    errorOutput.append(bytes, count);
    if (echoStandardError) std::fwrite(bytes, 1, count, stderr);
}

std::string MemoryConsole::lastErrorText() { return failureReason; }

void MemoryConsole::beep(uint32_t, uint32_t) { ++beeps; }

}  // namespace platform
