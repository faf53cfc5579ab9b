// The terminal backend's screen under operations read from any bytes (cell
// writes, fills, scrolls, cursor moves, resizes, redraws after the terminal
// was away), with a VT model of the terminal fed every byte it sends. After
// every render the model must show each cell the program wrote, leave
// every other cell as the terminal had it, have its cursor on the console
// cursor and, in its history, every row that left the top of the whole
// screen as it was when it left; a second render must send nothing.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "console/platform/terminal/code_page.h"
#include "console/platform/terminal/terminal_screen.h"
#include "tests/vt_screen.h"

namespace screen_check {

class Operations {
public:
    Operations(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool done() const { return at_ >= size_; }
    int next(int modulo) { return done() ? 0 : data_[at_++] % modulo; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

inline uint32_t shownAs(uint16_t byte, bool utf8) {
    if (utf8) return platform::terminal::glyphOfByte(uint8_t(byte));
    return byte < 0x20 || byte >= 0x7F ? '?' : byte;
}

// A row the terminal's history must hold; kAny where the program never
// wrote the cell.
constexpr uint32_t kAny = 0xFFFFFFFE;
using History = std::vector<std::vector<uint32_t>>;

inline std::vector<uint32_t> rowAsShown(const platform::terminal::TerminalScreen& screen, int y, bool utf8) {
    std::vector<uint32_t> row;
    for (int x = 0; x < screen.columns(); ++x) {
        uint16_t wanted = screen.wanted(x, y);
        row.push_back(wanted == platform::terminal::TerminalScreen::kUnknown ? kAny : shownAs(wanted, utf8));
    }
    return row;
}

inline std::string compareHistory(const History& expected, const vt::Screen& model) {
    const History& held = model.scrollback();
    if (held.size() != expected.size())
        return "the history holds " + std::to_string(held.size()) + " rows for " + std::to_string(expected.size());
    for (size_t y = 0; y < held.size(); ++y)
        for (size_t x = 0; x < expected[y].size(); ++x)
            if (expected[y][x] != kAny && (x >= held[y].size() || held[y][x] != expected[y][x]))
                return "history row " + std::to_string(y) + " shows " + std::to_string(held[y][x]) + " in column " +
                       std::to_string(x) + " for " + std::to_string(expected[y][x]);
    return "";
}

inline std::string compare(const platform::terminal::TerminalScreen& screen, const vt::Screen& model, bool utf8) {
    using platform::terminal::TerminalScreen;
    if (!model.error.empty()) return "the terminal was sent " + model.error;
    for (int y = 0; y < screen.rows(); ++y)
        for (int x = 0; x < screen.columns(); ++x) {
            uint16_t wanted = screen.wanted(x, y);
            uint32_t shown = model.cell(x, y);
            bool right =
                wanted == TerminalScreen::kUnknown ? shown == vt::Screen::kUnwritten : shown == shownAs(wanted, utf8);
            if (!right)
                return "cell " + std::to_string(x) + "," + std::to_string(y) + " shows " + std::to_string(shown) +
                       " for " + std::to_string(wanted);
        }
    if (model.cursorX() != screen.cursor().x || model.cursorY() != screen.cursor().y)
        return "the cursor is at " + std::to_string(model.cursorX()) + "," + std::to_string(model.cursorY());
    return "";
}

// Empty when everything held, otherwise what did not.
inline std::string run(const uint8_t* data, size_t size) {
    using platform::CharCell;
    using platform::Coord;
    Operations op(data, size);
    const int flags = op.next(256);
    const bool utf8 = flags & 1, lineFeedReturns = flags & 2;
    int columns = 1 + op.next(30), rows = 1 + op.next(10);
    platform::terminal::TerminalScreen screen(Coord{int16_t(columns), int16_t(rows)}, utf8, lineFeedReturns);
    vt::Screen model(columns, rows, lineFeedReturns);
    const Coord start{int16_t(op.next(columns)), int16_t(op.next(rows))};
    model.place(start.x, start.y);
    screen.setCursor(start);
    if (flags & 4) screen.cursorReported(start);
    History history;      // what the terminal's history must hold
    size_t sentRows = 0;  // of it, the rows sent by the last render
    // After a resize or the shell, the terminal's screen, as it shows it,
    // goes to the history first, at the next render or whole-screen scroll.
    bool redrawPending = false;
    auto screenToHistory = [&] {
        if (!redrawPending) return;
        redrawPending = false;
        for (int y = 0; y < model.rows(); ++y) {
            std::vector<uint32_t> row;
            for (int x = 0; x < model.columns(); ++x) row.push_back(model.cell(x, y));
            history.push_back(row);
        }
    };
    // Held for a resize: the rows that left the top since, as the program
    // wrote them, and their marks; the resize sends them first.
    bool held = false;
    platform::OpenLine<uint16_t> open;  // the line that has begun to leave the top
    std::vector<std::vector<uint16_t>> departed;
    std::vector<char> departedMarks;
    std::vector<std::vector<uint16_t>> unsent;  // rows that left since the last render
    std::vector<char> unsentMarks;
    auto wantedRow = [&screen](int y) {
        std::vector<uint16_t> row;
        for (int x = 0; x < screen.columns(); ++x) row.push_back(screen.wanted(x, y));
        return row;
    };
    auto shown = [utf8](const std::vector<uint16_t>& row) {
        std::vector<uint32_t> out;
        for (uint16_t c : row) out.push_back(c == platform::terminal::TerminalScreen::kUnknown ? kAny : shownAs(c, utf8));
        return out;
    };
    // A resize holds first (as the console does when it learns of a new
    // size): what was not sent goes with it, and so does the line that began
    // above, whichever reaches further back.
    auto hold = [&] {
        if (!held) {
            history.resize(sentRows);
            if (open.rows.size() > unsent.size()) {
                departed = std::move(open.rows);
                departedMarks.assign(departed.size(), 1);
            } else {
                departed = std::move(unsent);
                departedMarks = std::move(unsentMarks);
            }
            open.rows.clear();
            unsent.clear();
            unsentMarks.clear();
        }
        held = true;
        screen.holdForResize();
    };
    while (!op.done()) {
        switch (op.next(9)) {
        case 0:
        case 1: {
            int y = op.next(rows + 2) - 1, x = op.next(columns + 4) - 2, count = op.next(2 * columns + 1);
            CharCell cells[64];
            for (int i = 0; i < count; ++i)
                cells[i] = CharCell{uint8_t(op.next(4) == 0 ? op.next(256) : ' ' + op.next(8)), 7};
            screen.write(cells, count, x, y);
            break;
        }
        case 2: {
            int x = op.next(columns), y = op.next(rows), count = op.next(3 * columns + 1);
            screen.fill(uint8_t(op.next(2) ? ' ' : op.next(256)), count, x, y);
            break;
        }
        case 3: {
            int top = op.next(rows), bottom = top + op.next(rows - top), shift = 1 + op.next(bottom - top + 2);
            // Rows from the top with only blank rows below go as the whole screen.
            if (top == 0 && (bottom == rows - 1 || screen.blankBelow(bottom))) {
                if (!held) screenToHistory();
                for (int y = 0; y < std::min(shift, bottom + 1); ++y) {
                    if (!held) {
                        history.push_back(rowAsShown(screen, y, utf8));
                        open.left(wantedRow(y), screen.marks().continues(y));
                        unsent.push_back(wantedRow(y));
                        unsentMarks.push_back(screen.marks().continues(y) ? 1 : 0);
                        continue;
                    }
                    departed.push_back(wantedRow(y));
                    departedMarks.push_back(screen.marks().continues(y) ? 1 : 0);
                }
            }
            screen.scroll(top, bottom, shift);
            break;
        }
        case 4: screen.setCursor(Coord{int16_t(op.next(columns)), int16_t(op.next(rows))}); break;
        case 5: {
            columns = 1 + op.next(30);
            rows = 1 + op.next(10);
            // The text wrapped at the new width, with what the hold kept; the
            // rows above the cursor's screen follow the terminal's own screen
            // into the history.
            hold();
            std::vector<std::vector<uint16_t>> cells;
            for (int y = 0; y < screen.rows(); ++y) cells.push_back(wantedRow(y));
            auto laid = platform::reflowWithRowsAbove(
                std::move(departed), std::move(departedMarks), cells, screen.marks(), screen.cursor().x,
                screen.cursor().y, columns, uint16_t(' '),
                [](uint16_t c) { return c == ' ' || c == platform::terminal::TerminalScreen::kUnknown; });
            const int cursorBefore = screen.cursor().y;
            held = false;
            departed.clear();
            departedMarks.clear();
            screen.resize(columns, rows);
            model.resize(columns, rows);
            redrawPending = true;
            const int dropped = laid.firstShown(cursorBefore, rows);
            // The screen holds the lines wrapped again, from the first row shown.
            auto same = [](uint16_t a, uint16_t b) {
                const uint16_t unknown = platform::terminal::TerminalScreen::kUnknown;
                return a == b || ((a == ' ' || a == unknown) && (b == ' ' || b == unknown));
            };
            for (int y = 0; y < rows; ++y)
                for (int x = 0; x < columns; ++x) {
                    const size_t from = size_t(dropped + y);
                    const uint16_t expected = from < laid.rows.size() ? laid.rows[from][size_t(x)] : uint16_t(' ');
                    if (!same(screen.wanted(x, y), expected))
                        return "after a resize, cell " + std::to_string(x) + "," + std::to_string(y) + " holds " +
                               std::to_string(screen.wanted(x, y)) + " for " + std::to_string(expected);
                }
            if (screen.cursor().x != laid.cursorX || screen.cursor().y != laid.cursorY - dropped)
                return "after a resize, the cursor is at " + std::to_string(screen.cursor().x) + "," +
                       std::to_string(screen.cursor().y);
            if (dropped == 0) break;
            screenToHistory();
            for (int y = 0; y < dropped; ++y) {
                history.push_back(shown(laid.rows[size_t(y)]));
                std::vector<uint16_t> row = laid.rows[size_t(y)];
                std::replace(row.begin(), row.end(), platform::terminal::TerminalScreen::kUnknown, uint16_t(' '));
                open.left(row, laid.continues[size_t(y)] != 0);
                unsent.push_back(row);  // they leave as a scroll's rows do, at the next render
                unsentMarks.push_back(laid.continues[size_t(y)]);
            }
            break;
        }
        case 8:
            hold();
            break;
        case 6: {
            // The shell has the terminal: rows not yet sent are gone, and
            // what the shell scrolls away is in the history too.
            history.resize(sentRows);
            unsent.clear();
            unsentMarks.clear();
            screen.redraw();
            model.feed("~shell~");
            for (size_t y = history.size(); y < model.scrollback().size(); ++y)
                history.push_back(model.scrollback()[y]);
            sentRows = history.size();
            redrawPending = true;
            break;
        }
        case 7: {
            if (held) break;  // nothing is sent until the resize
            unsent.clear();
            unsentMarks.clear();
            screenToHistory();
            std::string bytes;
            screen.render(bytes);
            screen.placeCursor(bytes);
            model.feed(bytes);
            sentRows = history.size();
            std::string failure = compare(screen, model, utf8);
            if (failure.empty()) failure = compareHistory(history, model);
            if (!failure.empty()) return failure;
            bytes.clear();
            screen.render(bytes);
            screen.placeCursor(bytes);
            if (!bytes.empty()) return "a second render sent " + std::to_string(bytes.size()) + " bytes";
            break;
        }
        }
    }
    return "";
}

}  // namespace screen_check
