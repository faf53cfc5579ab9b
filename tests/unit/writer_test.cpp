// The console writer on the in-memory console.
#include "console/output/writer.h"
#include "console/output/plain_output.h"
#include "console/output/view.h"
#include "tests/unit/console_fixture.h"

using namespace console;
using Rows = std::vector<std::string>;

namespace {

// A small screen: 10 columns, a window of 4 rows over a buffer of `bufferRows`.
class WriterTest : public ConsoleTest {
protected:
    // With the default, buffer and window both have 4 rows, so a line feed on row 3 must scroll
    // the contents; a taller buffer leaves rows for the window to move into first.
    explicit WriterTest(int bufferRows = 4) : ConsoleTest(10, bufferRows, 4) {}
    void write(const std::string& bytes, int flags = 0) { writeConsole(bytes.data(), bytes.size(), flags); }
    void cursorAt(int x, int y) { con.setCursorPosition({int16_t(x), int16_t(y)}); }
    // Both ends are included. A blank row reads as "", since the text comes without its trailing
    // blanks.
    Rows rows(int first, int last) const {
        Rows r;
        for (int y = first; y <= last; ++y) r.push_back(con.rowText(y));
        return r;
    }
    void expectCursor(int x, int y) const {
        EXPECT_EQ(con.cursor().x, x);
        EXPECT_EQ(con.cursor().y, y);
    }
};

}  // namespace

// Tab stops lie 8 columns apart. From column 9 the next is 16, which is 7 blanks: one fills column
// 9 of row 0, six go to row 1, and the bar lands in column 6 with the cursor after it.
TEST_F(WriterTest, ControlCharacters) {
    const struct {
        const char* name;
        int startColumn;
        std::string bytes;
        std::string row0, row1;
        int cursorX, cursorY;
    } cases[] = {
        {"tab at column 5", 5, "\t|", "        |", "", 9, 0},      // 3 blanks
        {"tab at column 7", 7, "\t|", "        |", "", 9, 0},      // 1 blank
        {"tab at column 9 wraps", 9, "\t|", "", "      |", 7, 1},  // 7 blanks over two rows
        {"backspace moves back without erasing", 0, "ab\bc", "ac", "", 2, 0},
        {"backspace at the left edge", 0, "\bx", "x", "", 1, 0},
        {"line feed alone", 5, "\nz", "", "z", 1, 1},
        {"carriage return", 0, "abc\rX", "Xbc", "", 1, 0},
        {"wrap at the right edge", 0, "abcdefghijkl", "abcdefghij", "kl", 2, 1},
        {"vertical tab and form feed land in cells", 0, "\v\f", "\v\f", "", 2, 0},
    };
    for (const auto& c : cases) {
        fresh();
        for (int y = 0; y < 4; ++y) con.putText(0, y, "          ");
        cursorAt(c.startColumn, 0);
        write(c.bytes);
        EXPECT_EQ(con.rowText(0), c.row0) << c.name;
        EXPECT_EQ(con.rowText(1), c.row1) << c.name;
        EXPECT_EQ(con.cursor().x, c.cursorX) << c.name;
        EXPECT_EQ(con.cursor().y, c.cursorY) << c.name;
    }
}

// From column 75 the next stop is 80, the row's end: five blanks fill the row and the cursor goes
// straight to row 1, as only the bottom row holds a wrap back.
TEST_F(WriterTest, TabOnAWideScreenWrapsFromColumn75) {
    con.resize(80, 25, 25);
    fresh();
    cursorAt(75, 0);
    write("\t");
    expectCursor(0, 1);
    cursorAt(5, 3);
    write("\t");
    expectCursor(8, 3);
}

// The cursor starts away from the corner, so that a bell that reset it would show.
TEST_F(WriterTest, BellSoundsAndMovesNothing) {
    cursorAt(3, 1);
    write("\a");
    EXPECT_EQ(con.beeps, 1);
    expectCursor(3, 1);
    EXPECT_EQ(con.cellWrites, 0u);
}

// Ten bytes fill row 3 exactly. The cursor stays on column 9 and the line feed is only noted, so
// "top" is still on screen; the next character carries it out before landing in column 0.
TEST_F(WriterTest, TheBottomRightCellDefersTheScroll) {
    con.putText(0, 0, "top");
    cursorAt(0, 3);
    write("0123456789");
    EXPECT_EQ(rows(0, 3), (Rows{"top", "", "", "0123456789"}));
    expectCursor(9, 3);
    EXPECT_TRUE(loadedView().pendingLineFeed);
    write("y");
    EXPECT_EQ(rows(0, 3), (Rows{"", "", "0123456789", "y"}));
    expectCursor(1, 3);
    EXPECT_FALSE(loadedView().pendingLineFeed);
}

// Away from the bottom the wrap is immediate: after ten characters the cursor is already at the
// start of row 1, so the CR changes nothing and the LF moves on to row 2.
TEST_F(WriterTest, AFullRowThenCrLfLeavesOneEmptyRow) {
    cursorAt(0, 0);
    write("0123456789\r\nz");
    EXPECT_EQ(rows(0, 2), (Rows{"0123456789", "", "z"}));
}

TEST_F(WriterTest, AnEmptyWriteWithFlag8CarriesOutThePendingLineFeed) {
    cursorAt(0, 3);
    write("0123456789");
    write("", 0);
    EXPECT_TRUE(loadedView().pendingLineFeed) << "without flag 8 nothing happens";
    write("", kWriteEvenIfEmpty);
    EXPECT_FALSE(loadedView().pendingLineFeed);
    EXPECT_EQ(con.rowText(2), "0123456789");
    expectCursor(0, 3);
}

// Unlike a wrap, an explicit line feed is not held back: the two of them lift "a" from row 3 to
// row 1 and leave row 3 empty.
TEST_F(WriterTest, LineFeedsAtTheBottomScrollAtOnce) {
    con.putText(0, 0, "gone");
    cursorAt(0, 3);
    write("a\r\nb\r\n");
    EXPECT_EQ(rows(0, 3), (Rows{"", "a", "b", ""}));
    expectCursor(0, 3);
}

TEST_F(WriterTest, CellsTakeTheCurrentAttribute) {
    con.currentAttribute = 0x1F;
    cursorAt(0, 0);
    write("ab");
    EXPECT_EQ(con.cell(0, 0).attribute, 0x1F);
    EXPECT_EQ(con.cell(2, 0).attribute, 7);
}

// A segment ends at a row's end or a batch's end. The first 1024 bytes make 102 full rows and 4
// bytes; the second batch starts at column 4, the third, of 452 bytes, at column 8.
TEST_F(WriterTest, LongTextIsWrittenOneRowSegmentAtATime) {
    std::string text;
    for (int i = 0; i < 2500; ++i) text += char('a' + i % 26);
    cursorAt(0, 0);
    write(text);
    // 2500 bytes end exactly on a row end: the last 4 rows are on screen.
    EXPECT_EQ(rows(0, 3),
              (Rows{text.substr(2460, 10), text.substr(2470, 10), text.substr(2480, 10), text.substr(2490, 10)}));
    // Each batch of 1024 staged bytes starts a new segment: 103 + 103 + 46.
    EXPECT_EQ(con.cellWrites, 252u);
    // The last byte fell in the bottom-right cell, so its line feed still waits.
    EXPECT_TRUE(loadedView().pendingLineFeed);
}

TEST_F(WriterTest, AFailedInfoReadStartsAtTheAreaCorner) {
    // The view has to be loaded while the screen can still be read; after that the write cannot
    // learn that the cursor is at 5, 2.
    loadedView();
    con.screenInfoFails = true;
    cursorAt(5, 2);
    write("ab");
    con.screenInfoFails = false;
    EXPECT_EQ(con.rowText(0), "ab");
}

class TallBufferWriterTest : public WriterTest {
protected:
    TallBufferWriterTest() : WriterTest(7) {}
};

// Two line feeds from row 3 take the window's top from 0 to 2 and lose nothing. Of the next three,
// one uses the last free row and two scroll, pushing out "first" and a blank row.
TEST_F(TallBufferWriterTest, TheWindowFollowsTheOutputThenTheBufferScrolls) {
    con.putText(0, 0, "first");
    cursorAt(0, 3);
    write("a\r\nb\r\nc");
    EXPECT_EQ(con.window().top, 2);
    EXPECT_EQ(con.window().bottom, 5);
    EXPECT_EQ(loadedView().top, 2) << "the view is read again after the write";
    EXPECT_EQ(rows(0, 5), (Rows{"first", "", "", "a", "b", "c"}));
    expectCursor(1, 5);
    write("\r\nd\r\ne\r\nf");
    // One more row moved the window to the end of the buffer; two rows scrolled the contents.
    EXPECT_EQ(con.window().top, 3);
    EXPECT_EQ(rows(0, 6), (Rows{"", "a", "b", "c", "d", "e", "f"}));
    expectCursor(1, 6);
}

// The region keeps the 4 rows it had before the resize, so the line feed on row 3 moves rows 0 to
// 3 only: "0" leaves, while "4" and "5" stay.
TEST_F(WriterTest, ARegionCountedBeforeTheWindowGrewScrollsAlone) {
    printRegion();  // rows 1..4
    con.resize(10, 6, 6);
    readView();
    for (int y = 0; y < 6; ++y) con.putText(0, y, std::string(1, char('0' + y)));
    cursorAt(0, 3);
    write("x\r\ny");
    EXPECT_EQ(rows(0, 5), (Rows{"1", "2", "x", "y", "4", "5"}));
    expectCursor(1, 3);
}

TEST_F(WriterTest, PlainBytesWhenOutputIsNotAConsole) {
    con.outputIsConsole = false;
    con.rawWriteLimit = 3;  // every write takes only part of what it is given
    write("a\tb\r\n\a\b");
    write("cd");
    EXPECT_EQ(con.rawWrites, 0u) << "gathered until something may wait";
    // Nine bytes at no more than three a write: the flush must go on from where each write
    // stopped, keeping the order.
    flushPlain();
    EXPECT_EQ(con.rawOutput, "a\tb\r\n\a\bcd");
    EXPECT_EQ(con.beeps, 0);
    EXPECT_EQ(con.cellWrites, 0u);
}

TEST_F(WriterTest, PlainBytesGoOutInLargeBlocks) {
    con.outputIsConsole = false;
    std::string row(100, 'x');
    for (int i = 0; i < 10000; ++i) write(row);
    // Counted before the flush: full blocks go out during the writes, about one for every 500 to
    // 1000 calls.
    EXPECT_GE(con.rawWrites, 10u);
    EXPECT_LE(con.rawWrites, 20u);
    flushPlain();
    EXPECT_EQ(con.rawOutput.size(), 1000000u);
}

// (A test of the program's end needs a process of its own: not in a page.)
#if GTEST_HAS_DEATH_TEST
TEST_F(WriterTest, AFailedPlainWriteEndsTheProgram) {
    con.outputIsConsole = false;
    // EXPECT_EXIT matches what the child process puts on its standard error, so the message has to
    // be echoed there.
    con.echoStandardError = true;
    con.rawWriteLimit = 3;
    con.rawWriteFailAfter = 1;
    write("0123456789");
    EXPECT_EXIT(flushPlain(), ::testing::ExitedWithCode(2),
                "^Errore di scrittura dell'uscita: No space left on device\n$");
}

// A write that takes no byte is a failure too: never a loop that waits for
// the output for ever.
TEST_F(WriterTest, AWriteThatTakesNothingEndsTheProgram) {
    con.outputIsConsole = false;
    con.echoStandardError = true;
    // Zero bytes taken, with no failure set up, must end in the same exit code and message as a
    // real error.
    con.rawWriteLimit = 0;
    write("0123456789");
    EXPECT_EXIT(flushPlain(), ::testing::ExitedWithCode(2),
                "^Errore di scrittura dell'uscita: No space left on device\n$");
}
#endif

// The region counts 4 rows but the buffer has 3, so row 2 acts as the bottom: each line feed there
// scrolls, and "a" ends on row 0.
TEST_F(WriterTest, ABufferSmallerThanTheRegionScrollsWithinIt) {
    printRegion();  // rows 1..4
    con.resize(10, 3, 3);
    readView();
    cursorAt(0, 2);
    write("a\r\nb\r\nc");
    EXPECT_EQ(rows(0, 2), (Rows{"a", "b", "c"})) << "no output goes below the buffer";
    expectCursor(1, 2);
    EXPECT_EQ(con.outsideRequests, 0u);
}
