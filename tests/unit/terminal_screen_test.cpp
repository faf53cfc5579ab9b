// The terminal backend's screen against a model of the terminal: what it
// sends leaves the terminal showing what the program wrote, whatever came
// between two renders.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "console/platform/terminal/terminal_screen.h"
#include "tests/terminal_screen_check.h"
#include "tests/vt_screen.h"

using platform::CharCell;
using platform::Coord;
using platform::terminal::TerminalScreen;

namespace {

std::string render(TerminalScreen& screen, vt::Screen& model) {
    std::string bytes;
    screen.render(bytes);
    screen.placeCursor(bytes);
    model.feed(bytes);
    return bytes;
}

void put(TerminalScreen& screen, const std::string& text, int x, int y) {
    std::vector<CharCell> cells;
    for (unsigned char c : text) cells.push_back(CharCell{c, 7});
    screen.write(cells.data(), int(cells.size()), x, y);
}

}  // namespace

TEST(TerminalScreen, RandomOperationsLeaveTheTerminalShowingTheCells) {
    std::mt19937 random(2026);
    for (int run = 0; run < 4000; ++run) {
        std::vector<uint8_t> data(size_t(8 + random() % 400));
        for (uint8_t& b : data) b = uint8_t(random());
        std::string failure = screen_check::run(data.data(), data.size());
        ASSERT_EQ(failure, "") << "run " << run;
    }
}

TEST(TerminalScreen, OnlyWhatDiffersFromTheTerminalIsSent) {
    TerminalScreen screen(Coord{20, 3}, true, true);
    vt::Screen model(20, 3, true);
    screen.cursorReported(Coord{0, 0});
    screen.fill(' ', 60, 0, 0);
    put(screen, "Q[l/s]=? 150", 0, 0);
    screen.setCursor(Coord{12, 0});
    EXPECT_EQ(render(screen, model), "Q[l/s]=? 150\x1b[K\n\x1b[K\n\x1b[K\x1b[1;13H");

    const struct {
        const char* name;
        const char* line;
        int cursor;
        const char* bytes;
    } edits[] = {
        {"the same text again", "Q[l/s]=? 150", 12, ""},
        {"one cell changed, the cursor stays after it", "Q[l/s]=? 180", 11, "\b\b8"},
        {"the cursor a few cells on: what the terminal shows there is sent again", "Q[l/s]=? 180", 10, "\b"},
        {"a cell further along, the cells between sent again", "Q[l/s]=? 1807", 13, "807"},
        {"the end of the line blanked", "Q[l/s]=? 1", 10, "\b\b\b\x1b[K"},
    };
    for (const auto& e : edits) {
        put(screen, std::string(e.line) + std::string(20 - std::strlen(e.line), ' '), 0, 0);
        screen.setCursor(Coord{int16_t(e.cursor), 0});
        EXPECT_EQ(render(screen, model), e.bytes) << e.name;
        EXPECT_EQ(screen_check::compare(screen, model, true), "") << e.name;
    }
}

// Cells nobody wrote show what the terminal had before the program.
TEST(TerminalScreen, CellsNobodyWroteAreLeftAlone) {
    TerminalScreen screen(Coord{10, 2}, true, true);
    vt::Screen model(10, 2, true);
    put(screen, "ab", 3, 1);
    screen.setCursor(Coord{5, 1});
    EXPECT_EQ(render(screen, model), "\x1b[2;4Hab");
    EXPECT_EQ(model.cell(0, 1), vt::Screen::kUnwritten);
    EXPECT_EQ(model.cell(5, 1), vt::Screen::kUnwritten);
}

// A row of the model's history as text, unwritten cells as blanks.
std::string text(const std::vector<uint32_t>& cells) {
    std::string row;
    for (uint32_t c : cells) row += c == vt::Screen::kUnwritten ? ' ' : char(c);
    return row.substr(0, row.find_last_not_of(' ') + 1);
}

// Scrolls go as line feeds at the bottom; each row that leaves the top of
// the whole screen is sent first, as it is when it leaves, so that the
// terminal's history holds it, also when it never showed before the render.
TEST(TerminalScreen, ScrollsGoAsLineFeedsAndEveryRowReachesTheHistory) {
    TerminalScreen screen(Coord{10, 3}, true, true);
    vt::Screen model(10, 3, true);
    screen.cursorReported(Coord{0, 0});
    put(screen, "shown", 0, 0);
    render(screen, model);
    for (int i = 0; i < 100; ++i) {
        put(screen, "row " + std::to_string(i), 0, 2);
        screen.scroll(0, 2, 1);
    }
    put(screen, "end", 0, 2);
    screen.setCursor(Coord{3, 2});
    std::string bytes = render(screen, model);
    EXPECT_EQ(bytes.find("shown"), std::string::npos) << "the row shown is not sent again";
    EXPECT_EQ(screen_check::compare(screen, model, true), "");
    ASSERT_EQ(model.scrollback().size(), 100u);
    EXPECT_EQ(text(model.scrollback()[0]), "shown");
    EXPECT_EQ(model.scrollback()[1][0], vt::Screen::kUnwritten) << "a row nobody wrote stays as it was";
    for (int i = 0; i < 98; ++i) EXPECT_EQ(text(model.scrollback()[size_t(i + 2)]), "row " + std::to_string(i));

    screen.scroll(1, 2, 1);  // not the whole screen: within a scroll region
    screen.setCursor(Coord{0, 2});
    EXPECT_EQ(render(screen, model), "\x1b[2;3r\x1b[3;1H\n\x1b[r\x1b[3;1H") << "rows 2 and 3 are end and blank";
    EXPECT_EQ(screen_check::compare(screen, model, true), "");

    screen.scroll(1, 1, 1);  // one row: blanked, as no region holds it
    EXPECT_EQ(render(screen, model), "\x1b[A\x1b[K\n");
    EXPECT_EQ(screen_check::compare(screen, model, true), "");
}

// A redraw moves what the terminal shows into its history, a line feed
// for each row from the bottom one (an erase would lose it where the
// terminal keeps no erased screen), and sends every cell again.
TEST(TerminalScreen, ARedrawMovesTheScreenIntoTheHistoryAndSendsEveryCell) {
    TerminalScreen screen(Coord{10, 2}, true, true);
    vt::Screen model(10, 2, true);
    screen.cursorReported(Coord{0, 0});
    put(screen, "abc", 0, 0);
    screen.setCursor(Coord{0, 1});
    render(screen, model);
    model.feed("$ fg\r\n");
    screen.redraw();
    EXPECT_EQ(render(screen, model), "\x1b[2H\n\n\x1b[Habc\n");
    EXPECT_EQ(screen_check::compare(screen, model, true), "");
    ASSERT_EQ(model.scrollback().size(), 3u) << "the row the shell scrolled away, and the two it showed";
    EXPECT_EQ(model.scrollback()[1][0], uint32_t('$'));
}

// A scroll of the rows from the top whose rows below are all blank (the
// print region on a terminal grown taller) goes as a scroll of the whole
// screen: the rows that leave reach the history, and the cells are the
// same.
TEST(TerminalScreen, TopRowsWithBlankRowsBelowScrollIntoTheHistory) {
    TerminalScreen screen(Coord{4, 5}, true, true);
    vt::Screen model(4, 5, true);
    screen.cursorReported(Coord{0, 0});
    for (int y = 0; y < 5; ++y) put(screen, y < 3 ? std::string(1, char('a' + y)) + "   " : "    ", 0, y);
    render(screen, model);
    screen.scroll(0, 2, 1);
    render(screen, model);
    ASSERT_EQ(model.scrollback().size(), 1u);
    EXPECT_EQ(model.scrollback()[0][0], uint32_t('a'));
    EXPECT_EQ(screen_check::compare(screen, model, true), "");
    put(screen, "x", 0, 4);  // no longer blank below: the region scrolls alone
    render(screen, model);
    screen.scroll(0, 2, 1);
    render(screen, model);
    EXPECT_EQ(model.scrollback().size(), 1u);
    EXPECT_EQ(screen_check::compare(screen, model, true), "");
}

// Scrolls not yet sent when the terminal was away (or changed its size)
// are for a screen it no longer shows: they add nothing to what follows.
TEST(TerminalScreen, ScrollsNotSentBeforeARedrawAreDropped) {
    TerminalScreen screen(Coord{5, 6}, true, true);
    vt::Screen model(5, 6, true);
    screen.cursorReported(Coord{0, 0});
    screen.scroll(0, 4, 4);  // part of the screen, waiting for the render
    screen.redraw();
    screen.resize(14, 5);
    model.resize(14, 5);
    screen.scroll(0, 4, 4);
    render(screen, model);
    EXPECT_EQ(model.scrollback().size(), 5u + 4u)
        << "the five rows the terminal showed at the redraw and the four of the last scroll, no more";
    EXPECT_EQ(screen_check::compare(screen, model, true), "");
}

// What the rows that leave the top between two renders may take of the
// history: 32 000 cells (400 rows of 80); after a render that used it all,
// a screenful; after one that stayed within, 32 000 again. Past the limit
// the rows move up in place.
TEST(TerminalScreen, TheHistoryBudgetBetweenTwoRenders) {
    TerminalScreen screen(Coord{80, 25}, true, true);
    vt::Screen model(80, 25, true);
    screen.cursorReported(Coord{0, 0});
    render(screen, model);
    auto scrollRows = [&](int count) {
        for (int i = 0; i < count; ++i) {
            put(screen, "row " + std::to_string(i), 0, 24);
            screen.scroll(0, 24, 1);
        }
        render(screen, model);
    };
    const struct {
        int scrolled;
        size_t reachingTheHistory;
    } steps[] = {
        {500, 400},  // 100 000 cells: the first 32 000
        {30, 25},    // the budget used up: a screenful
        {5, 5},      // within it
        {100, 100},  // and then the whole budget again
    };
    size_t held = 0;
    for (const auto& step : steps) {
        scrollRows(step.scrolled);
        EXPECT_EQ(model.scrollback().size() - held, step.reachingTheHistory) << step.scrolled << " rows scrolled";
        held = model.scrollback().size();
        EXPECT_EQ(screen_check::compare(screen, model, true), "") << step.scrolled;
    }
}

// Past the budget a row moves in place; a cell nobody wrote moves as a
// blank (what the terminal showed there stays where it was).
TEST(TerminalScreen, RowsMovedInPlaceBlankTheCellsNobodyWrote) {
    TerminalScreen screen(Coord{80, 450}, true, true);
    vt::Screen model(80, 450, true);
    screen.cursorReported(Coord{0, 0});
    for (int i = 0; i < 400; ++i) screen.scroll(0, 449, 1);  // the budget used up
    EXPECT_EQ(screen.wanted(0, 0), TerminalScreen::kUnknown) << "a row nobody wrote, moved up by line feeds";
    screen.scroll(0, 449, 1);  // in place
    EXPECT_EQ(screen.wanted(0, 0), uint16_t(' ')) << "moved in place: a blank";
    render(screen, model);
    EXPECT_EQ(screen_check::compare(screen, model, true), "");
}

// A scroll by more rows than the screen has sends no more line feeds than
// it has rows.
// A row's text: its letter and number ("r3"). (Built by appending: GCC 12
// at -O3 warns falsely of a restrict overlap for "r" + std::to_string(y).)
std::string rowName(char letter, int y) {
    std::string name(1, letter);
    name += std::to_string(y);
    return name;
}

TEST(TerminalScreen, AScrollCountIsCappedAtTheScreen) {
    TerminalScreen screen(Coord{10, 5}, true, true);
    vt::Screen model(10, 5, true);
    screen.cursorReported(Coord{0, 0});
    for (int y = 0; y < 5; ++y) put(screen, rowName('r', y), 0, y);
    render(screen, model);
    screen.scroll(0, 4, 1000);
    std::string bytes = render(screen, model);
    EXPECT_LE(std::count(bytes.begin(), bytes.end(), '\n'), 5);
    EXPECT_EQ(model.scrollback().size(), 5u);
    EXPECT_EQ(screen_check::compare(screen, model, true), "");
    // Scrolls of part of the screen wait for the render, added up, but
    // never to more rows than the part has.
    for (int y = 0; y < 5; ++y) put(screen, rowName('s', y), 0, y);
    render(screen, model);
    for (int i = 0; i < 3; ++i) screen.scroll(1, 3, 2);
    bytes = render(screen, model);
    EXPECT_LE(std::count(bytes.begin(), bytes.end(), '\n'), 3) << "three rows in the part";
    EXPECT_EQ(screen_check::compare(screen, model, true), "");
}

// Rows of a region from the top scroll as the whole screen only where every
// row below it is blank: one written row just below the region, or only
// further down, keeps the scroll within the region (and out of the history).
TEST(TerminalScreen, OnlyBlankRowsBelowARegionMakeItTheWholeScreen) {
    const struct {
        int writtenRow;  // -1: none
        bool wholeScreen;
    } cases[] = {{-1, true}, {3, false}, {4, false}};
    for (const auto& c : cases) {
        TerminalScreen screen(Coord{10, 5}, true, true);
        vt::Screen model(10, 5, true);
        screen.cursorReported(Coord{0, 0});
        screen.fill(' ', 50, 0, 0);
        put(screen, "top", 0, 0);
        if (c.writtenRow >= 0) put(screen, "below", 0, c.writtenRow);
        render(screen, model);
        EXPECT_EQ(screen.blankBelow(2), c.wholeScreen) << "written row " << c.writtenRow;
        screen.scroll(0, 2, 1);
        const std::string bytes = render(screen, model);
        EXPECT_EQ(bytes.find("\x1b[1;3r") == std::string::npos, c.wholeScreen) << bytes;
        EXPECT_EQ(model.scrollback().size(), c.wholeScreen ? 1u : 0u) << "written row " << c.writtenRow;
    }
}
