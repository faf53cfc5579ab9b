// The print layer: number display, print zones, the column rule, clearing
// and placing the cursor.
#include <cmath>
#include <limits>

#include "console/output/number_text.h"
#include "console/output/plain_output.h"
#include "console/output/print.h"
#include "console/output/view.h"
#include "console/output/writer.h"
#include "tests/unit/console_fixture.h"

using namespace console;

namespace {

std::string shown(float value) {
    // Room for seven digits and what surrounds them. The longest text in the table,
    // "-1.234568e-38", takes 13 characters and a terminator, 14 of the 16 bytes.
    char buffer[7 + 9];
    const char* text = formatNumber(double(value), 7, true, buffer);
    // The result is copied into a string before the buffer goes out of scope, and a null result is
    // replaced because a std::string must not be built from a null pointer.
    return text ? text : "(none)";
}

}  // namespace

// An exponent appears once the whole part needs more than seven digits: 1234567 is written out,
// 1e7 is not, and 12345678 is rounded to 1.234568e+07. Negative zero keeps its sign, which takes
// the place of the blank.
TEST(NumberDisplay, SevenDigitsWithALeadingBlankUnlessNegative) {
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        float value;
        const char* text;
    } cases[] = {
        {0.25f, " 0.25"},
        {-0.25f, "-0.25"},
        {100.0f, " 100"},
        {1234567.0f, " 1234567"},
        {12345678.0f, " 1.234568e+07"},
        {0.001f, " 0.001"},
        {0.000001f, " 1e-06"},
        {0.1f, " 0.1"},
        {1.0f / 3.0f, " 0.3333333"},
        {1e7f, " 1e+07"},
        {0.0f, " 0"},
        {-0.0f, "-0"},
        {inf, " inf"},
        {-inf, "-inf"},
        {-1.234568e-38f, "-1.234568e-38"},
    };
    for (const auto& c : cases) EXPECT_EQ(shown(c.value), c.text) << c.value;
}

// The second argument is the number of significant digits; the third asks for the leading blank,
// so 2.5 with false starts at its first digit.
TEST(NumberDisplay, OtherPrecisions) {
    char buffer[32];
    EXPECT_STREQ(formatNumber(0.1, 16, true, buffer), " 0.1");
    EXPECT_STREQ(formatNumber(1.0 / 3.0, 16, true, buffer), " 0.3333333333333333");
    EXPECT_STREQ(formatNumber(2.5, 3, false, buffer), "2.5");
    EXPECT_STREQ(formatNumber(-1e300, 2, true, buffer), "-1e+300");
}

class PrintTest : public ConsoleTest {};

// The last argument of printText chooses what follows the text: 18 moves to the next zone, 17 ends
// the line, 16 adds nothing. With zones 14 columns wide the titles start at 0, 14, 28 and 42.
TEST_F(PrintTest, TableHeadStartsItsTitlesAtTheZones) {
    clearScreen();
    printText("CD", 2, 18);
    printText("W", 1, 18);
    printText("RE", 2, 18);
    printText("CDP", 3, 17);
    EXPECT_EQ(con.rowText(0), "CD            W             RE            CDP");
    EXPECT_EQ(con.cursor().y, 1);
    EXPECT_EQ(consoleStream().column, 0);
}

TEST_F(PrintTest, ZoneMoves) {
    const struct {
        int startColumn;
        int itemLength;
        const char* expectedAfterItem;  // what the separator writes
        int columnAfter;
    } cases[] = {
        {14, 14, "              ", 42},  // an item ending on a zone start is followed by 14 blanks
        {0, 1, "             ", 14},
        {0, 55, " ", 56},
        {0, 56, "\r\n", 0},  // from column 56 of 80 a zone move starts a new line
        {0, 70, "\r\n", 0},
    };
    for (const auto& c : cases) {
        fresh();
        con.outputIsConsole = false;
        con.rawOutput.clear();
        // The column is set directly, with no bytes written to get there, so rawOutput holds just
        // the item and what its separator adds.
        consoleStream().column = c.startColumn;
        std::string item(size_t(c.itemLength), 'x');
        printText(item.data(), item.size(), 18);
        flushPlain();
        EXPECT_EQ(con.rawOutput, item + c.expectedAfterItem) << c.startColumn << "+" << c.itemLength;
        EXPECT_EQ(consoleStream().column, c.columnAfter);
    }
}

// A zone move starts a new line where the next zone would leave less than
// a whole zone before the right edge: at a width that is a multiple of 14
// the last zone is never begun.
TEST_F(PrintTest, AZoneMoveWrapsWhereNoWholeZoneIsLeft) {
    // In these rows the move stays on the line while the next zone's start plus 14 is below the
    // width. From column 14 the "x" ends at 15 and the next zone starts at 28: 28 + 14 = 42 is
    // below 43, so it moves there, but not below 42, where a new line starts.
    const struct {
        int width, startColumn, columnAfter, row;
    } cases[] = {
        {28, 0, 0, 1}, {42, 0, 14, 0}, {42, 14, 0, 1}, {56, 14, 28, 0}, {56, 28, 0, 1}, {43, 14, 28, 0},
    };
    for (const auto& c : cases) {
        fresh();
        con.resize(c.width, 25, 25);
        clearScreen();
        std::string lead(size_t(c.startColumn), 'a');
        // Real text brings the column to the start of the case, and separator 16 leaves it there;
        // a start at 0 needs none.
        if (!lead.empty()) printText(lead.data(), lead.size(), 16);
        printText("x", 1, 18);
        EXPECT_EQ(consoleStream().column, c.columnAfter) << c.width << " from " << c.startColumn;
        EXPECT_EQ(con.cursor().y, c.row) << c.width << " from " << c.startColumn;
    }
}

TEST_F(PrintTest, NarrowWidthNeverForcesANewLine) {
    con.resize(10, 25, 25);
    printText("abc", 3, 18);
    EXPECT_EQ(con.rowText(0), "abc");
    EXPECT_EQ(consoleStream().column, 4);  // 14 - 3 = 11 blanks, modulo the width 10
}

TEST_F(PrintTest, ColumnRuleCountsBytesAfterTheLastLineEnd) {
    con.outputIsConsole = false;
    writeThroughStream("ab\r\ncd", 6);
    EXPECT_EQ(consoleStream().column, 2);
    // Starts the count afresh, so that 100 bytes on a line of 80 columns leave 100 - 80 = 20.
    consoleStream().column = 0;
    std::string hundred(100, 'x');
    writeThroughStream(hundred.data(), hundred.size());
    EXPECT_EQ(consoleStream().column, 20);
    writeThroughStream("\a\t", 2);  // control characters count one column each
    EXPECT_EQ(consoleStream().column, 22);
}

// Clearing the screen adds no bytes. 0.6 brings its own leading blank and no trailing one; "-2.5"
// is 4 columns and the zone move fills it up to 14 with 10 blanks; printSeparator(1) then writes
// the last line end.
TEST_F(PrintTest, RedirectedOutputHoldsExactlyThePrintedBytes) {
    con.outputIsConsole = false;
    clearScreen();
    printText("Q/A=", 4, 16);
    printSingle(0.6f, 16);
    printText(" m/s", 4, 17);
    printSingle(-2.5f, 18);
    printSeparator(1);
    flushPlain();
    EXPECT_EQ(con.rawOutput, "Q/A= 0.6 m/s\r\n-2.5          \r\n");
    EXPECT_EQ(consoleStream().width, 80);
}

// The stream's column and the cursor drift apart here: three bytes were counted, but two cells
// were filled.
TEST_F(PrintTest, BellSoundsShowsNothingAndStillCountsAColumn) {
    clearScreen();
    printText("a\ab", 3, 16);
    EXPECT_EQ(con.beeps, 1);
    EXPECT_EQ(con.rowText(0), "ab");
    EXPECT_EQ(con.cursor().x, 2);
    EXPECT_EQ(consoleStream().column, 3);
}

class TallBufferPrintTest : public ConsoleTest {
protected:
    // 20 columns and 50 rows with a window of 10, so that there are rows outside the window on
    // both sides of it.
    TallBufferPrintTest() : ConsoleTest(20, 50, 10) {}
};

TEST_F(TallBufferPrintTest, ClearScreenBlanksTheWindowWithTheCurrentAttribute) {
    con.setWindowTop(30);
    for (int y = 0; y < 50; ++y) con.putText(0, y, "old text", 0x1E);
    // Set after the old text is written with 0x1E, so the cells show which attribute the clearing
    // used.
    con.currentAttribute = 0x2F;
    clearScreen();
    EXPECT_EQ(con.rowText(29), "old text");  // above the window: untouched
    for (int y = 30; y < 40; ++y) {
        EXPECT_EQ(con.rowText(y), "");
        EXPECT_EQ(con.cell(5, y).attribute, 0x2F);
    }
    EXPECT_EQ(con.rowText(40), "old text");
    EXPECT_EQ(con.cursor().x, 0);
    EXPECT_EQ(con.cursor().y, 30);
    EXPECT_EQ(consoleStream().column, 0);
}

TEST_F(PrintTest, ClearScreenUsesAttributeSevenWhenItCannotBeRead) {
    con.putText(0, 3, "text", 0x4F);
    // The view is loaded while the screen information can still be read; the failure is switched
    // on afterwards, so it meets clearScreen and not the loading.
    loadedView();
    con.screenInfoFails = true;
    clearScreen();
    EXPECT_EQ(con.rowText(3), "");
    EXPECT_EQ(con.cell(0, 3).attribute, 7);
}

// Rows and columns count from 1 and a 0 keeps the current one. The third argument hides with 0,
// shows with 1 and leaves the visibility alone with -1. The result packs the row above the
// column's eight bits and, in bit 16, whether the cursor was visible before the call.
TEST_F(PrintTest, SetCursorChecksItsRangeAndSetsTheColumn) {
    con.setCursorPosition({4, 2});
    CursorResult kept = setCursor(0, 0, 0);
    EXPECT_EQ(kept.status, 0);
    EXPECT_EQ(kept.position, 0x10000u | (3u << 8) | 5u);  // row 3, column 5, visible before
    EXPECT_FALSE(con.cursorVisible());
    EXPECT_EQ(con.cursor().x, 4);

    CursorResult moved = setCursor(10, 20, -1);
    EXPECT_EQ(moved.position, (10u << 8) | 20u);  // hidden before the call
    EXPECT_EQ(con.cursor().x, 19);
    EXPECT_EQ(con.cursor().y, 9);
    EXPECT_EQ(consoleStream().column, 19);

    // One step past either edge of the 25 by 80 view, and a negative row or column. A refused call
    // changes nothing: the cursor also stays hidden, although 1 asks to show it.
    for (auto [row, column] : {std::pair{26, 1}, {1, 81}, {-1, 1}, {1, -1}}) {
        CursorResult refused = setCursor(row, column, 1);
        EXPECT_EQ(refused.status, 1);
        EXPECT_EQ(refused.position, 0u);
    }
    EXPECT_EQ(con.cursor().x, 19);
    EXPECT_FALSE(con.cursorVisible());
    EXPECT_EQ(consoleStream().column, 19);
}

TEST_F(PrintTest, ACursorWhoseInformationCannotBeReadCountsAsVisible) {
    con.cursorInfoFails = true;
    EXPECT_EQ(setCursor(0, 0, -1).position & kCursorWasVisible, kCursorWasVisible);
}

TEST_F(PrintTest, SetCursorClearsThePendingLineFeed) {
    con.setCursorPosition({0, 24});
    // Exactly fills the bottom row, so the line feed is held back and not yet carried out.
    std::string row(80, 'x');
    writeConsole(row.data(), row.size(), 0);
    // Checked first with ASSERT, since the last check would prove nothing if no line feed had been
    // pending.
    ASSERT_TRUE(loadedView().pendingLineFeed);
    // Keeps row and column, so the call moves nothing and still drops the line feed.
    setCursor(0, 0, 1);
    EXPECT_FALSE(loadedView().pendingLineFeed);
}

// The range is still checked, against a view taken to be 80 by 25: row 25, column 80 is accepted
// and sets the stream's column to 79, row 26 is refused, and neither call sends a byte to the
// output.
TEST_F(PrintTest, WithoutAConsoleTheCursorOperationsMoveNothing) {
    con.outputIsConsole = false;
    EXPECT_EQ(getCursor().column, 0);
    EXPECT_EQ(viewSize().columns, 80);
    EXPECT_EQ(viewSize().rows, 25);
    EXPECT_EQ(setCursor(25, 80, 1).status, 0);
    EXPECT_EQ(consoleStream().column, 79);
    EXPECT_EQ(setCursor(26, 1, 1).status, 1);
    EXPECT_TRUE(con.rawOutput.empty());
}
