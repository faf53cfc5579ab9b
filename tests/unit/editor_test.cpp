// The line editor on a narrow in-memory console (10 columns, 4 rows), with
// scripted keys.
#include "console/input/line_editor.h"
#include "console/keys/key_source.h"
#include "console/output/view.h"
#include "console/output/writer.h"
#include "tests/unit/console_fixture.h"

using namespace console;
using platform::KeyEvent;
using Keys = std::vector<KeyEvent>;
using Rows = std::vector<std::string>;

namespace {

// The enhanced flag is what tells a grey key from its keypad twin: kUp and kUpFromKeypad share
// virtual key and scan code 72 and differ in this flag alone.
KeyEvent key(uint16_t virtualKey, uint16_t scanCode, uint8_t character = 0, bool enhanced = false) {
    return platform::usKeyPress(virtualKey, scanCode, character, enhanced ? platform::kEnhancedKey : 0u);
}

const KeyEvent kBackspace = key(platform::kVkBack, 14, 8);
const KeyEvent kTab = key(platform::kVkTab, 15, 9);
const KeyEvent kEsc = key(platform::kVkEscape, 1, 27);
const KeyEvent kHome = key(platform::kVkHome, 71, 0, true);
const KeyEvent kEnd = key(platform::kVkEnd, 79, 0, true);
const KeyEvent kLeft = key(platform::kVkLeft, 75, 0, true);
const KeyEvent kRight = key(platform::kVkRight, 77, 0, true);
const KeyEvent kUp = key(platform::kVkUp, 72, 0, true);
const KeyEvent kDown = key(platform::kVkDown, 80, 0, true);
const KeyEvent kDelete = key(platform::kVkDelete, 83, 0, true);
const KeyEvent kInsert = key(platform::kVkInsert, 82, 0, true);
const KeyEvent kPageUp = key(platform::kVkPrior, 73, 0, true);
const KeyEvent kF1 = key(platform::kVkF1, 59);
const KeyEvent kUpFromKeypad = key(platform::kVkUp, 72);  // Num Lock off: Table 1

// The left operand is taken by value, so appending to it leaves the caller's sequence unchanged,
// and a chain such as text("a") + keys({kEnd}) + text("b") plays in reading order.
Keys operator+(Keys a, const Keys& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
// A character that needs Shift on a US keyboard, such as '|' or 'X', carries the Shift modifier,
// as a real key press would.
Keys text(const std::string& s) {
    Keys keys;
    for (char c : s) {
        platform::UsKey k = platform::usKeyForCharacter(uint8_t(c));
        keys.push_back(key(k.virtualKey, k.scanCode, uint8_t(c)));
        if (k.shifted) keys.back().modifiers = platform::kShift;
    }
    return keys;
}
// A braced list cannot be an operand of +, so this wrapper lets single keys join a sequence.
Keys keys(std::initializer_list<KeyEvent> list) { return Keys(list); }

// One scripted edit and the whole state it must leave: returned line, screen, cursor and beeps.
// Rows are written without their trailing spaces.
struct EditCase {
    const char* name;
    int startRow;  // the prompt "P>" stands at the start of this row
    Keys keys;     // Enter follows
    std::string line;
    Rows rows;
    // Enter leaves the cursor behind the last character, wherever it stood while editing: "Xabc"
    // typed at the front still ends at column 6, two prompt cells plus four characters.
    int cursorX, cursorY;  // after Enter
    int beeps;
};

}  // namespace

// With 10 columns and a two-cell prompt, the first row holds eight characters of the line; the
// ninth wraps. The buffer is as high as the window, so a row that scrolls off is gone.
class EditorTest : public ConsoleTest {
protected:
    EditorTest() : ConsoleTest(10, 4, 4) {}
    // Queues the whole script and its Enter before the editor starts, so the editor never runs out
    // of keys. A test that must look at the screen halfway cannot use this and queues its own
    // keys.
    std::string edit(int startRow, const Keys& keys) {
        con.putText(0, startRow, "P>");
        con.setCursorPosition({2, int16_t(startRow)});
        for (const KeyEvent& k : keys) con.queueKey(k);
        pressEnter();
        return editLine();
    }
    Rows rows() const { return con.windowRows(); }
};

// Positions count from the line's start, not from the screen's left edge. Tab pads to the next
// multiple of 8: from 3 it adds five spaces, from 8 a full eight. Up and Down move by one row's
// width, 10 characters, and do nothing if that would leave the line: from 15, Up lands on 5, so X
// follows "abcde"; from 10 it lands on 0; from 3 it stays. In the cases starting on row 3, filling
// the last cell scrolls the view by one row.
TEST_F(EditorTest, KeySequences) {
    // clang-format off
    const EditCase cases[] = {
        {"typing", 0, text("abc"), "abc", {"P>abc", "", "", ""}, 5, 0, 0},
        {"backspace in the middle", 0, text("abcd") + keys({kLeft, kLeft, kBackspace}), "acd", {"P>acd", "", "", ""}, 5, 0, 0},
        {"backspace at the start", 0, keys({kBackspace}) + text("a"), "a", {"P>a", "", "", ""}, 3, 0, 0},
        {"delete in the middle", 0, text("abcd") + keys({kHome, kDelete}), "bcd", {"P>bcd", "", "", ""}, 5, 0, 0},
        {"delete at the end beeps", 0, text("ab") + keys({kDelete}), "ab", {"P>ab", "", "", ""}, 4, 0, 1},
        {"escape empties the line", 0, text("abcdef") + keys({kEsc}) + text("x"), "x", {"P>x", "", "", ""}, 3, 0, 0},
        {"tab at position 3", 0, text("abc") + keys({kTab}) + text("|"), "abc     |", {"P>abc", "|", "", ""}, 1, 1, 0},
        {"tab at position 8", 0, text("abcdefgh") + keys({kTab}), "abcdefgh        ", {"P>abcdefgh", "", "", ""}, 8, 1, 0},
        {"insert in the middle", 0, text("ac") + keys({kLeft}) + text("b"), "abc", {"P>abc", "", "", ""}, 5, 0, 0},
        {"home and end", 0, text("bc") + keys({kHome}) + text("a") + keys({kEnd}) + text("d"), "abcd", {"P>abcd", "", "", ""}, 6, 0, 0},
        {"left at the start, right at the end", 0, keys({kLeft}) + text("a") + keys({kRight}) + text("b"), "ab", {"P>ab", "", "", ""}, 4, 0, 0},
        {"up over a wrapped line", 0, text("abcdefghijklmno") + keys({kUp}) + text("X"), "abcdeXfghijklmno",
         {"P>abcdeXfg", "hijklmno", "", ""}, 8, 1, 0},
        {"down over a wrapped line", 0, text("abcdefghijklmno") + keys({kHome, kDown}) + text("X"), "abcdefghijXklmno",
         {"P>abcdefgh", "ijXklmno", "", ""}, 8, 1, 0},
        {"up near the start does nothing", 0, text("abc") + keys({kUp}) + text("X"), "abcX", {"P>abcX", "", "", ""}, 6, 0, 0},
        {"up at exactly one row's width", 0, text("abcdefghij") + keys({kUp}) + text("X"), "Xabcdefghij",
         {"P>Xabcdefg", "hij", "", ""}, 3, 1, 0},
        {"down at exactly one row's width from the end", 0, text("abcdefghij") + keys({kHome, kDown}) + text("X"),
         "abcdefghijX", {"P>abcdefgh", "ijX", "", ""}, 3, 1, 0},
        {"down near the end does nothing", 0, text("abc") + keys({kHome, kDown}) + text("X"), "Xabc", {"P>Xabc", "", "", ""}, 6, 0, 0},
        {"up from the keypad", 0, text("abcdefghijkl") + keys({kUpFromKeypad}) + text("X"), "abXcdefghijkl",
         {"P>abXcdefg", "hijkl", "", ""}, 5, 1, 0},
        {"keys without a use", 0, keys({kInsert, kPageUp, kF1}) + text("a"), "a", {"P>a", "", "", ""}, 3, 0, 0},
        {"a character into the bottom-right cell scrolls", 3, text("abcdefgh") + text("z"), "abcdefghz",
         {"", "", "P>abcdefgh", "z"}, 1, 3, 0},
        {"the line end in the bottom-right cell", 3, text("abcdefgh"), "abcdefgh", {"", "", "P>abcdefgh", ""}, 0, 3, 0},
        {"insert inside a line that scrolls the view", 3, text("abcdefgz") + keys({kLeft}) + text("h"), "abcdefghz",
         {"", "", "P>abcdefgh", "z"}, 1, 3, 0},
        {"escape over two rows", 2, text("abcdefghijk") + keys({kEsc}) + text("x"), "x", {"", "", "P>x", ""}, 3, 2, 0},
    };
    // clang-format on
    for (const EditCase& c : cases) {
        fresh();
        con.resize(10, 4, 4);
        // The same console serves every case, so the text and the beep count of the case before
        // must be wiped, or they would show up in this one's expectations.
        for (int y = 0; y < 4; ++y) con.putText(0, y, "          ");
        con.beeps = 0;
        std::string line = edit(c.startRow, c.keys);
        EXPECT_EQ(line, c.line) << c.name;
        EXPECT_EQ(rows(), c.rows) << c.name;
        EXPECT_EQ(con.cursor().x, c.cursorX) << c.name;
        EXPECT_EQ(con.cursor().y, c.cursorY) << c.name;
        EXPECT_EQ(con.beeps, c.beeps) << c.name;
    }
}

TEST_F(EditorTest, TheCursorKeepsItsVisibility) {
    // Both starting states are needed: an editor that simply showed the cursor at the end would
    // pass with the visible one alone.
    for (bool visible : {true, false}) {
        fresh();
        platform::CursorInfo info;
        info.visible = visible;
        con.setCursorInfo(info);
        edit(0, text("1"));
        EXPECT_EQ(con.cursorVisible(), visible);
    }
}

TEST_F(EditorTest, TheCloseNotificationKeyIsIgnored) {
    keyAvailable();  // registers the control handler
    // The handler is called directly, before any key is queued, so its notification comes ahead of
    // the 5. The line and the row must then both show the 5 alone.
    ASSERT_TRUE(con.ctrlHandler()(platform::kCtrlClose));
    std::string line = edit(0, text("5"));
    EXPECT_EQ(line, "5");
    EXPECT_EQ(rows()[0], "P>5");
}

TEST_F(EditorTest, ALongPasteStaysInOrder) {
    con.resize(80, 25, 25);
    fresh();
    std::string pasted;
    // Repeating digits make a swapped or lost character visible, since every later digit would be
    // out of step.
    for (int i = 0; i < 3000; ++i) pasted += char('0' + i % 10);
    std::string line = edit(0, text(pasted));
    EXPECT_EQ(line, pasted);
    // The view scrolled: the prompt and the line fill 3002 cells, so the
    // last row holds the last 42 characters.
    EXPECT_EQ(con.rowText(24), pasted.substr(3000 - 42));
    // At 80 columns, 3002 cells are 37 full rows and 42 cells more. The last row therefore starts
    // at character 2958, and the row above it holds the 80 characters before that.
    EXPECT_EQ(con.rowText(23), pasted.substr(3000 - 42 - 80, 80));
}

// A long line scrolls the view; Home's target cell then lies above it, and
// the cursor stays where it is, however far above the target is.
TEST_F(EditorTest, ATargetAboveTheViewIsRefused) {
    // With the prompt on the bottom row, 2 + 39 cells put the cursor four rows further down, so
    // the view scrolls by four and the prompt's row ends at -1. With 49 characters it scrolls by
    // five, to -2.
    for (int typed : {39, 49}) {  // the line starts one row, then two rows, above the view
        SCOPED_TRACE(typed);
        fresh();
        con.resize(10, 4, 4);
        std::vector<platform::Coord> seen;
        // Runs when the editor waits with an empty queue. The first wait records the cursor after
        // the typed text and sends Home; the second records where Home left it and sends Enter,
        // without which the edit would not end.
        con.onIdle = [&](platform::MemoryConsole& c) {
            seen.push_back(c.cursor());
            if (seen.size() == 1) {
                c.queueKey(kHome);
            } else {
                c.queueKey(key(platform::kVkReturn, 28, 13));
            }
        };
        con.putText(0, 3, "P>");
        con.setCursorPosition({2, 3});
        // No Enter is queued here, so that the queue runs dry and the idle hook gets its turn.
        type(std::string(size_t(typed), 'a'));
        editLine();
        ASSERT_EQ(seen.size(), 2u);
        EXPECT_EQ(seen[1].x, seen[0].x);
        EXPECT_EQ(seen[1].y, seen[0].y);
    }
}

// The view changes its size while a line is being typed: the console wraps
// its text again (the cursor's row never moves down: what the rows above it
// gain leaves by the top), the line shows whole, with its prompt, and the
// keys that follow act on it where it now stands.
TEST_F(EditorTest, AResizeLaysTheLineOutAgain) {
    // The cursor's row decides what survives a narrowing. In "narrowing", 16 cells on row 3 become
    // two rows of 10 and 6; the line still ends on row 3, so r0 leaves by the top. In the last
    // case the cursor is on row 0, so the wrapped rows above it, prompt included, are lost, and
    // the line alone is laid out from the top: 17 characters in rows of 5, 5, 5 and 2.
    const struct {
        const char* name;
        int widthBefore;
        std::vector<int> widthsAfter;  // one resize at each wait
        int promptRow;                 // the rows above it hold "r0", "r1", ...
        std::string prompt;
        std::string typedBefore;
        Keys keysAfter;
        std::string line;
        // Taken once all the widths have been applied, so it shows the editor's own new layout,
        // not the effect of a later key.
        Rows shownAtResize;  // before any further key
        Rows rows;           // after Enter
    } cases[] = {
        // clang-format off
        {"widening", 10, {20}, 2, "P>", "abcdefghijk", text("X"), "abcdefghijkX",
         {"r0", "r1", "P>abcdefghijk", ""}, {"r0", "r1", "P>abcdefghijkX", ""}},
        {"narrowing", 20, {10}, 3, "P>", "abcdefghijklmn", keys({kHome}) + text("Y"), "Yabcdefghijklmn",
         {"r1", "r2", "P>abcdefgh", "ijklmn"}, {"r1", "r2", "P>Yabcdefg", "hijklmn"}},
        {"a prompt wider than the new width wraps with its answer", 20, {10}, 3, "PROMPT>>>>>>", "ab",
         keys({kLeft, kBackspace}) + text("c"), "cb",
         {"r1", "r2", "PROMPT>>>>", ">>ab"}, {"r1", "r2", "PROMPT>>>>", ">>cb"}},
        {"narrowed below the prompt and widened again: one row", 20, {8, 20}, 3, "PROMPT>>>>>>", "ab", text("c"),
         "abc", {"r1", "r2", "PROMPT>>>>>>ab", ""}, {"r1", "r2", "PROMPT>>>>>>abc", ""}},
        {"typed while narrow, then widened", 20, {6, 14}, 3, "B[m]=? ", "1.", text("3"), "1.3",
         {"r1", "r2", "B[m]=? 1.", ""}, {"r1", "r2", "B[m]=? 1.3", ""}},
        {"a line that began above the top shows whole from it", 20, {5}, 0, "P>", "abcdefghijklmnopq",
         text("X"), "abcdefghijklmnopqX", {"abcde", "fghij", "klmno", "pq"}, {"abcde", "fghij", "klmno", "pqX"}},
        // clang-format on
    };
    for (const auto& c : cases) {
        fresh();
        con.resize(c.widthBefore, 4, 4);
        for (int y = 0; y < 4; ++y) con.putText(0, y, std::string(size_t(c.widthBefore), ' '));
        // Numbered marks show which rows left by the top and that the ones remaining were not
        // overwritten.
        for (int y = 0; y < c.promptRow; ++y) con.putText(0, y, std::string(1, 'r').append(1, char('0' + y)));
        con.putText(0, c.promptRow, c.prompt);
        // The answer starts right behind the prompt, and the editor begins at the cursor it finds.
        con.setCursorPosition({int16_t(c.prompt.size()), int16_t(c.promptRow)});
        type(c.typedBefore);
        int idle = 0;
        Rows shown;
        // Each wait applies one resize and queues no key, so the editor has to notice the new size
        // by itself and come back to waiting. With widths {8, 20}, the first two waits resize, and
        // the third takes the snapshot and sends the remaining keys.
        con.onIdle = [&](platform::MemoryConsole& m) {
            if (idle < int(c.widthsAfter.size())) {
                m.resize(c.widthsAfter[size_t(idle++)], 4, 4);
                return;
            }
            shown = m.windowRows();
            for (const KeyEvent& k : c.keysAfter) m.queueKey(k);
            // Ends the edit; rows() below then sees the screen after Enter.
            m.queueKey(key(platform::kVkReturn, 28, 13));
        };
        EXPECT_EQ(editLine(), c.line) << c.name;
        EXPECT_EQ(shown, c.shownAtResize) << c.name;
        EXPECT_EQ(rows(), c.rows) << c.name;
    }
}
