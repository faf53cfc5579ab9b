#include "console/platform/terminal/terminal_screen.h"

#include <algorithm>
#include <cstdio>

#include "console/platform/terminal/code_page.h"

namespace platform::terminal {

namespace {

// Equal cells between two changed ones that are sent again rather than
// jumped over: a jump ("ESC [ row ; column H") costs about as many bytes.
constexpr int kMostRewritten = 8;

void appendNumber(std::string& out, int value) {
    char digits[12];
    int n = std::snprintf(digits, sizeof digits, "%d", value);
    out.append(digits, size_t(n));
}

}  // namespace

TerminalScreen::TerminalScreen(Coord size, bool utf8, bool lineFeedReturns)
    : columns_(size.x),
      rows_(size_t(size.y),
            Row{std::vector<uint16_t>(size_t(size.x), kUnknown), std::vector<uint16_t>(size_t(size.x), kUnknown)}),
      marks_(size.y),
      utf8_(utf8),
      lineFeedReturns_(lineFeedReturns) {}

void TerminalScreen::cursorReported(Coord at) {
    cursor_.x = int16_t(std::min<int>(at.x, columns_ - 1));
    cursor_.y = int16_t(std::min<int>(at.y, rows() - 1));
    physical_ = cursor_;
    physicalKnown_ = true;
}

void TerminalScreen::resize(int columns, int rows) {
    std::vector<std::vector<uint16_t>> cells;
    for (int y = 0; y < this->rows(); ++y) cells.push_back(rows_[size_t(y)].wanted);
    holdForResize();  // what was not sent, and the line begun above, go with it
    auto blank = [](uint16_t c) { return c == ' ' || c == kUnknown; };
    Reflowed<uint16_t> laid = reflowWithRowsAbove(std::move(departed_), std::move(departedMarks_), cells, marks_,
                                                  cursor_.x, cursor_.y, columns, uint16_t(' '), blank);
    departed_.clear();
    departedMarks_.clear();
    held_ = false;

    const int dropped = laid.firstShown(cursor_.y, rows);
    const int total = int(laid.rows.size());
    columns_ = columns;
    rows_.assign(size_t(rows), Row{std::vector<uint16_t>(size_t(columns), ' '), std::vector<uint16_t>(size_t(columns), ' ')});
    std::vector<char> kept(size_t(rows), 0);
    for (int y = 0; y < std::min(rows, total); ++y) {
        rows_[size_t(y)].wanted = laid.rows[size_t(y)];
        kept[size_t(y)] = laid.continues[size_t(y)];
    }
    marks_.assign(std::move(kept));
    redraw();
    // The rows above the cursor's screen leave by its top, into the history
    // (after the erase, which makes every cell known).
    for (int y = rows; y < dropped + rows; ++y) {
        scroll(0, rows - 1, 1);
        if (y >= total) continue;
        rows_[size_t(rows - 1)].wanted = laid.rows[size_t(y)];
        std::replace(rows_[size_t(rows - 1)].wanted.begin(), rows_[size_t(rows - 1)].wanted.end(), kUnknown,
                     uint16_t(' '));
        marks_.set(rows - 1, laid.continues[size_t(y)] != 0);
    }
    cursor_.x = int16_t(laid.cursorX);
    cursor_.y = int16_t(laid.cursorY - dropped);
}

// What was not yet sent was for the screen the terminal no longer shows.
void TerminalScreen::redraw() {
    clearFirst_ = true;
    physicalKnown_ = false;
    forgetUnsent();
}

void TerminalScreen::write(const CharCell* cells, int count, int x, int y) {
    if (y < 0 || y >= rows()) return;
    std::vector<uint16_t>& row = rows_[size_t(y)].wanted;
    for (int i = std::max(0, -x); i < count && x + i < columns_; ++i) row[size_t(x + i)] = cells[i].character;
    marks_.wrote(x, count, y, columns_);
}

void TerminalScreen::fill(uint8_t byte, int count, int x, int y) {
    marks_.filled(x, count, y, columns_);
    for (; count > 0 && y < rows(); ++y, x = 0) {
        const int end = int(std::min<int64_t>(columns_, int64_t(x) + count));
        std::fill(rows_[size_t(y)].wanted.begin() + x, rows_[size_t(y)].wanted.begin() + end, byte);
        count -= end - x;
    }
}

// Both copies move alike. Rows that leave the top of the whole screen go
// to the terminal's history, so they are brought to what the program wrote
// and the line feeds go at once: each row that leaves is sent once, as it
// was when it left. Scrolls of part of the screen wait for the render, and
// a run of them over the same rows goes as one; more line feeds than the
// rows hold would only scroll blank rows. Part of the screen scrolled by its
// whole height is only blanked: a scroll region needs two rows at least.
//
// Rows from the top whose rows below are all blank (a print region that a
// terminal grown taller left above its new rows) scroll as the whole screen
// does, to the same cells: the rows that leave reach the history.
void TerminalScreen::scroll(int top, int bottom, int shift) {
    shift = std::min(shift, bottom - top + 1);
    if (top == 0 && bottom < rows() - 1 && blankBelow(bottom)) bottom = rows() - 1;
    const int height = bottom - top + 1;
    const bool wholeScreen = top == 0 && bottom == rows() - 1;
    if (shift == height && !wholeScreen) {
        fill(' ', height * columns_, 0, top);
        return;
    }
    if (wholeScreen && held_) {
        keepDeparting(shift);
    } else if (wholeScreen && historyCells_ >= historyBudget_) {
        scrollInPlace(shift);
        return;
    }
    if (!(wholeScreen && held_)) {
        if (scrollCount_ > 0 && (top != scrollTop_ || bottom != scrollBottom_)) sendScroll(pendingBytes_);
        scrollTop_ = top;
        scrollBottom_ = bottom;
        scrollCount_ = std::min(scrollCount_ + shift, height);
    }
    if (wholeScreen && !held_) {
        eraseIfAsked(pendingBytes_);
        for (int y = 0; y < shift; ++y) {
            renderRow(pendingBytes_, y);
            open_.left(rows_[size_t(y)].wanted, marks_.continues(y));
            unsent_.push_back(rows_[size_t(y)].wanted);
            unsentMarks_.push_back(marks_.continues(y) ? 1 : 0);
        }
        sendScroll(pendingBytes_);
        historyCells_ += int64_t(shift) * columns_;
    }
    marks_.scrolled(top, bottom, shift);
    std::rotate(rows_.begin() + top, rows_.begin() + top + shift, rows_.begin() + bottom + 1);
    for (int y = bottom - shift + 1; y <= bottom; ++y) {
        std::fill(rows_[size_t(y)].wanted.begin(), rows_[size_t(y)].wanted.end(), ' ');
        std::fill(rows_[size_t(y)].shown.begin(), rows_[size_t(y)].shown.end(), ' ');
    }
}

// Held for a resize, the rows that leave are kept as they are; past the
// history's limit the oldest of them go.
// The rows that left the top but are not sent yet would reach a terminal of
// another size: they go with the resize instead, and so does the line that
// began above the screen, whole (both are the last rows that left).
void TerminalScreen::holdForResize() {
    if (held_) return;
    held_ = true;
    if (open_.rows.size() > unsent_.size()) {
        departed_ = std::move(open_.rows);
        departedMarks_.assign(departed_.size(), 1);
    } else {
        departed_ = std::move(unsent_);
        departedMarks_ = std::move(unsentMarks_);
    }
    open_.rows.clear();
    forgetUnsent();
}

void TerminalScreen::forgetUnsent() {
    unsent_.clear();
    unsentMarks_.clear();
    pendingBytes_.clear();
    scrollCount_ = 0;
}

void TerminalScreen::keepDeparting(int shift) {
    for (int y = 0; y < shift; ++y) {
        departed_.push_back(rows_[size_t(y)].wanted);
        departedMarks_.push_back(marks_.continues(y) ? 1 : 0);
    }
    const size_t most = size_t(kHistoryCells / std::max(columns_, 1));
    if (departed_.size() > most) {
        const auto cut = ptrdiff_t(departed_.size() - most);
        departed_.erase(departed_.begin(), departed_.begin() + cut);
        departedMarks_.erase(departedMarks_.begin(), departedMarks_.begin() + cut);
    }
}

bool TerminalScreen::blankBelow(int bottom) const {
    for (int y = bottom + 1; y < rows(); ++y)
        if (std::any_of(rows_[size_t(y)].wanted.begin(), rows_[size_t(y)].wanted.end(),
                        [](uint16_t c) { return c != ' '; }))
            return false;
    return true;
}

// Past the history's limit for one render the rows move up in the wanted
// copy only, and the render draws them again where they now stand: the
// rows that leave are not sent, and no row goes to the history in their
// place. A cell that nobody wrote is a blank from then on, since it moves.
void TerminalScreen::scrollInPlace(int shift) {
    marks_.scrolled(0, rows() - 1, shift);
    for (int y = 0; y + shift < rows(); ++y) std::swap(rows_[size_t(y)].wanted, rows_[size_t(y + shift)].wanted);
    for (int y = 0; y < rows(); ++y) {
        std::vector<uint16_t>& wanted = rows_[size_t(y)].wanted;
        if (y >= rows() - shift)
            std::fill(wanted.begin(), wanted.end(), ' ');
        else
            std::replace(wanted.begin(), wanted.end(), kUnknown, uint16_t(' '));
    }
}

// The whole screen scrolls with line feeds at its bottom row (the rows go to
// the terminal's scrollback); part of it within "ESC [ top ; bottom r"
// (DECSTBM), put back to the whole screen with "ESC [ r" afterwards (both
// also home the cursor).
void TerminalScreen::sendScroll(std::string& out) {
    if (scrollCount_ == 0) return;
    const bool wholeScreen = scrollTop_ == 0 && scrollBottom_ == rows() - 1;
    if (!wholeScreen) {
        out += "\x1b[";
        appendNumber(out, scrollTop_ + 1);
        out += ';';
        appendNumber(out, scrollBottom_ + 1);
        out += 'r';
        physicalKnown_ = false;
    }
    moveTo(out, 0, scrollBottom_);
    out.append(size_t(scrollCount_), '\n');
    if (!wholeScreen) {
        out += "\x1b[r";
        physicalKnown_ = false;
    }
    scrollCount_ = 0;
}

// After Ctrl+Z and fg or a resize the terminal's screen is not known: its
// rows go into the history, a line feed for each from the bottom row (an
// erase would lose them where a terminal keeps no erased screen), and every
// cell is drawn on the blank screen, from "ESC [ H" (CUP home).
void TerminalScreen::eraseIfAsked(std::string& out) {
    if (!clearFirst_) return;
    clearFirst_ = false;
    pendingBytes_.clear();
    out += "\x1b[";
    appendNumber(out, rows());
    out += "H";
    out.append(size_t(rows()), '\n');
    out += "\x1b[H";
    physical_ = Coord{0, 0};
    physicalKnown_ = true;
    for (Row& row : rows_) {
        std::replace(row.wanted.begin(), row.wanted.end(), kUnknown, uint16_t(' '));
        std::fill(row.shown.begin(), row.shown.end(), ' ');
    }
}

void TerminalScreen::render(std::string& out) {
    if (held_) return;  // the resize draws it all
    historyBudget_ = historyCells_ < historyBudget_ ? kHistoryCells : int64_t(columns_) * rows();
    historyCells_ = 0;
    eraseIfAsked(out);
    sendScrolls(out);
    for (int y = 0; y < rows(); ++y) renderRow(out, y);
}

void TerminalScreen::sendScrolls(std::string& out) {
    if (clearFirst_ || held_) return;
    out += pendingBytes_;
    pendingBytes_.clear();
    unsent_.clear();
    unsentMarks_.clear();
    sendScroll(out);
}

// The cells of a row that differ from what the terminal shows, in runs; a
// wanted blank end of the row goes as "ESC [ K" (EL, erase to the end of
// the row) from the first cell that shows something else.
void TerminalScreen::renderRow(std::string& out, int y) {
    Row& row = rows_[size_t(y)];
    auto differs = [&row](int x) {
        return row.wanted[size_t(x)] != kUnknown && row.wanted[size_t(x)] != row.shown[size_t(x)];
    };
    int blankEnd = columns_;
    while (blankEnd > 0 && row.wanted[size_t(blankEnd - 1)] == ' ') --blankEnd;
    for (int x = 0; x < blankEnd;) {
        if (!differs(x)) {
            ++x;
            continue;
        }
        int last = x;
        for (int i = x + 1; i < blankEnd && i - last <= kMostRewritten && row.wanted[size_t(i)] != kUnknown; ++i)
            if (differs(i)) last = i;
        moveTo(out, x, y);
        for (; x <= last; ++x) {
            appendCell(out, uint8_t(row.wanted[size_t(x)]));
            row.shown[size_t(x)] = row.wanted[size_t(x)];
        }
    }
    auto shownEnd = row.shown.begin() + blankEnd;
    auto notBlank = std::find_if(shownEnd, row.shown.end(), [](uint16_t c) { return c != ' '; });
    if (notBlank != row.shown.end()) {
        moveTo(out, int(notBlank - row.shown.begin()), y);
        out += "\x1b[K";
        std::fill(notBlank, row.shown.end(), ' ');
    }
}

void TerminalScreen::placeCursor(std::string& out) { moveTo(out, cursor_.x, cursor_.y); }

// Brings the terminal's cursor to (x, y) with the shortest sequence that is
// sure: CR to the start of the row, CR LF to the start of the next one (LF
// alone where the terminal's output processing adds the CR; never from the
// bottom row, so it cannot scroll), BS a few cells back, what the terminal
// shows a few cells on sent again, "ESC [ A" (CUU) one row up, otherwise
// "ESC [ row ; column H" (CUP).
void TerminalScreen::moveTo(std::string& out, int x, int y) {
    constexpr int kMostBackspaces = 4;
    if (physicalKnown_ && physical_.x == x && physical_.y == y) return;
    const int dx = physicalKnown_ ? x - physical_.x : 0, dy = physicalKnown_ ? y - physical_.y : 0;
    const std::vector<uint16_t>& shown = rows_[size_t(y)].shown;
    if (physicalKnown_ && dy == 0 && dx > 0 && dx <= kMostRewritten &&
        std::find(shown.begin() + physical_.x, shown.begin() + x, kUnknown) == shown.begin() + x) {
        for (int i = physical_.x; i < x; ++i) appendCell(out, uint8_t(shown[size_t(i)]));
        return;
    }
    if (physicalKnown_ && dy == 0 && x == 0) {
        out += '\r';
    } else if (physicalKnown_ && dy == 1 && x == 0) {
        out += lineFeedReturns_ ? "\n" : "\r\n";
    } else if (physicalKnown_ && dy == 0 && dx < 0 && -dx <= kMostBackspaces) {
        out.append(size_t(-dx), '\b');
    } else if (physicalKnown_ && dy == -1 && dx == 0) {
        out += "\x1b[A";
    } else {
        out += "\x1b[";
        appendNumber(out, y + 1);
        out += ';';
        appendNumber(out, x + 1);
        out += 'H';
    }
    physical_ = Coord{int16_t(x), int16_t(y)};
    physicalKnown_ = true;
}

void TerminalScreen::appendCell(std::string& out, uint8_t byte) {
    // Without UTF-8 only printable ASCII goes out as it is: the terminal's
    // own character set is unknown, and bytes 128..159 are controls in many.
    if (utf8_)
        appendUtf8(out, glyphOfByte(byte));
    else
        out += (byte < 0x20 || byte >= 0x7F) ? '?' : char(byte);
    if (++physical_.x >= columns_) physicalKnown_ = false;  // the terminal waits to wrap
}

}  // namespace platform::terminal
