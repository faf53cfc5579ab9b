// The console's screen buffer on a VT terminal, and the bytes that bring the
// terminal's screen to it.
//
// Two copies of every cell are kept: the one the program wrote (`wanted`)
// and the one the terminal shows (`shown`, as far as the bytes sent so far
// make it). Cell writes, fills and cursor moves change only the wanted
// copy; `render` then sends what differs, row by row, so that the terminal
// receives what changed on the screen by the time the bytes go out, however
// often a cell was written before. Scrolls move both copies alike and go
// as line feeds; the rows that leave the top of the whole screen are sent
// first, as they are when they leave, so that the terminal's history holds
// every row the program showed. A cell that nobody has written since the
// program began is unknown in both copies (the terminal shows what was
// there before) and is left alone.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "console/platform/platform.h"
#include "console/platform/reflow.h"

namespace platform::terminal {

class TerminalScreen {
public:
    // A cell whose content the program does not know.
    static constexpr uint16_t kUnknown = 0x100;
    // What the rows that leave the top between two renders may take of the
    // terminal's history: 32 000 cells, 400 rows of 80 columns, about three
    // times the longest output of the dialogue between two answers (the
    // drag table of 100 rows with its heading and the results). Only a long
    // answer rewritten over and over scrolls more: once a render has used it
    // all, the next ones may send a screenful each, until one stays within
    // that. Past the limit the rows move up on the screen without going to
    // the history.
    static constexpr int64_t kHistoryCells = 32000;

    TerminalScreen(Coord size, bool utf8, bool lineFeedReturns);

    int columns() const { return columns_; }
    int rows() const { return int(rows_.size()); }
    Coord cursor() const { return cursor_; }
    uint16_t wanted(int x, int y) const { return rows_[size_t(y)].wanted[size_t(x)]; }
    const WrapMarks& marks() const { return marks_; }

    // The terminal told where its cursor is (at start-up).
    void cursorReported(Coord at);
    // A new size: the text is wrapped again at the new width (see
    // reflow.h), from the top row on, less as many top rows as keep the
    // cursor's row on the screen; those go to the terminal's history, and
    // the whole screen is sent again (as by `redraw`).
    void resize(int columns, int rows);
    // The terminal has changed size and the screen will follow once the size
    // holds: until then nothing is sent, and the rows that leave the top
    // (and those that left but were not sent) are kept for that resize,
    // which sends them to the history at the new width.
    void holdForResize();
    bool held() const { return held_; }
    // The terminal's screen is no longer known (after Ctrl+Z and fg the
    // shell had it): the next render moves its rows into the history and
    // draws every cell again.
    void redraw();

    void write(const CharCell* cells, int count, int x, int y);
    void fill(uint8_t byte, int count, int x, int y);
    // Rows top..bottom (of the whole width) move up by `shift`; blank rows
    // come in at the bottom.
    void scroll(int top, int bottom, int shift);
    void setCursor(Coord at) { cursor_ = at; }
    // Whether every row after `bottom` is wanted blank: a scroll of the rows
    // above then goes as one of the whole screen.
    bool blankBelow(int bottom) const;

    // Appends to `out` what brings the terminal's screen to the wanted
    // cells (nothing while held for a resize); `placeCursor` then also moves
    // the terminal's cursor to the console cursor.
    void render(std::string& out);
    void placeCursor(std::string& out);

private:
    struct Row {
        std::vector<uint16_t> wanted;
        std::vector<uint16_t> shown;
    };

    void eraseIfAsked(std::string& out);
    void keepDeparting(int shift);
    // Appends to `out` only what scrolls have left to send (the rows that
    // left the top among them).
    void sendScrolls(std::string& out);
    void forgetUnsent();
    void scrollInPlace(int shift);
    void sendScroll(std::string& out);
    void renderRow(std::string& out, int y);
    void moveTo(std::string& out, int x, int y);
    void appendCell(std::string& out, uint8_t byte);

    int columns_;
    std::vector<Row> rows_;
    WrapMarks marks_;  // which rows go on in the next one
    OpenLine<uint16_t> open_;
    // While held for a resize: the rows that left the top since, and their marks.
    bool held_ = false;
    std::vector<std::vector<uint16_t>> departed_;
    std::vector<char> departedMarks_;
    // The rows that left the top since the last render (in `pendingBytes_`).
    std::vector<std::vector<uint16_t>> unsent_;
    std::vector<char> unsentMarks_;
    bool utf8_;
    bool lineFeedReturns_;  // the terminal's driver turns LF into CR LF
    Coord cursor_;          // the console cursor
    // Where the terminal's own cursor is, when known; after the last column
    // of a row it is not (the terminal waits to wrap).
    bool physicalKnown_ = false;
    Coord physical_;
    bool clearFirst_ = false;  // the next render starts from an erased screen
    // Scrolls not yet sent: rows top..bottom up by count, after the bytes
    // of earlier ones of other rows.
    int scrollTop_ = 0, scrollBottom_ = 0, scrollCount_ = 0;
    std::string pendingBytes_;
    // Cells of the rows sent to the history since the last render, and how
    // many it may take.
    int64_t historyCells_ = 0;
    int64_t historyBudget_ = kHistoryCells;
};

}  // namespace platform::terminal
