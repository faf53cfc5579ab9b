// The line being edited as a model: keys to text and index, with no
// console at all.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/input/line_model.h"

using namespace console;

namespace {

// Typed text as keys, one a character.
std::vector<Key> typed(const std::string& text) {
    std::vector<Key> keys;
    // Going through unsigned char keeps bytes from 128 up as positive codes; a signed char would
    // hand keyOf a negative number for them.
    for (unsigned char c : text) keys.push_back(keyOf(c));
    return keys;
}

// The left operand is taken by value and extended, so sums chain from left to right: typed("50") +
// Home + typed("1") becomes the keys 5, 0, Home, 1.
std::vector<Key> operator+(std::vector<Key> a, const std::vector<Key>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Keys go through applyKey one at a time and just the final text and index are compared; the
// LineChange it returns is ignored here and checked in the next test.
TEST(LineModel, KeysToTextAndIndex) {
    const struct {
        const char* name;
        std::vector<Key> keys;
        std::string text;
        size_t index;
        // Matters to Up and Down, which step by a whole row. At width 4 "123456" fills two rows:
        // Up from index 6 lands on 2 and Down from 0 lands on 4, while Down from 5 would need
        // index 9, past the end at 6, and stays.
        int width = 80;
    } cases[] = {
        {"typing appends", typed("150"), "150", 3},
        {"Home, then typing inserts at the start", typed("50") + std::vector{Key::Home} + typed("1"), "150", 1},
        {"Left twice and Delete", typed("170") + std::vector{Key::Left, Key::Left, Key::Delete}, "10", 1},
        {"Backspace at the end", typed("159") + std::vector{Key::Backspace}, "15", 2},
        {"Backspace at the start does nothing", typed("1") + std::vector{Key::Home, Key::Backspace}, "1", 0},
        {"Delete at the end does nothing", typed("1") + std::vector{Key::Delete}, "1", 1},
        {"Esc empties the line", typed("999") + std::vector{Key::Left, Key::Escape}, "", 0},
        {"Tab to the next multiple of 8", typed("ab") + std::vector{Key::Tab}, "ab      ", 8},
        {"Tab at a multiple of 8 inserts 8", std::vector{Key::Tab}, "        ", 8},
        {"Tab inside the line", typed("abc") + std::vector{Key::Home, Key::Right, Key::Tab}, "a       bc", 8},
        {"End after Home", typed("12") + std::vector{Key::Home, Key::End}, "12", 2},
        {"Right stops at the end", typed("1") + std::vector{Key::Right, Key::Right}, "1", 1},
        {"Left stops at the start", typed("1") + std::vector{Key::Left, Key::Left}, "1", 0},
        {"Up a row where there is one", typed("123456") + std::vector{Key::Up}, "123456", 2, 4},
        {"Up stays on the first row", typed("123") + std::vector{Key::Up}, "123", 3, 4},
        {"Down a row where there is one", typed("123456") + std::vector{Key::Home, Key::Down}, "123456", 4, 4},
        {"Down stays on the last row", typed("123456") + std::vector{Key::Left, Key::Down}, "123456", 5, 4},
        {"control characters are not typed", std::vector{keyOf(1), keyOf(31), keyOf(0)}, "", 0},
        {"bytes 128..255 are typed", std::vector{keyOf(0x8A), keyOf(255)}, "\x8A\xFF", 2},
        {"Enter, Alt+F4 and F1 change nothing",
         typed("1") + std::vector{Key::Enter, Key::AltF4, keyOf(extendedKey(59))}, "1", 1},
    };
    for (const auto& c : cases) {
        // A fresh model for each row, so that no text or index carries over; the width is set
        // before the first key because Up and Down depend on it.
        LineModel line;
        line.width = c.width;
        for (Key key : c.keys) applyKey(line, key);
        EXPECT_EQ(line.text, c.text) << c.name;
        EXPECT_EQ(line.index, c.index) << c.name;
    }
}

// What the painter is told: a move that is no move still places the
// cursor (Home at the start), and nothing where nothing happens.
TEST(LineModel, ChangesForThePainter) {
    using Kind = LineChange::Kind;
    // One line is carried through the whole test, so the order of the calls matters: it stays
    // empty until '7' is typed, and Backspace empties it again.
    LineModel line;
    EXPECT_EQ(applyKey(line, Key::Left).kind, Kind::None);
    LineChange home = applyKey(line, Key::Home);
    EXPECT_EQ(home.kind, Kind::Move);
    EXPECT_EQ(home.move, 0);
    EXPECT_EQ(applyKey(line, Key::Escape).kind, Kind::Move) << "Esc on an empty line only places the cursor";
    EXPECT_EQ(applyKey(line, Key::Delete).kind, Kind::Beep);
    LineChange typedOne = applyKey(line, keyOf('7'));
    EXPECT_EQ(typedOne.kind, Kind::Insert);
    EXPECT_EQ(typedOne.at, 0u);
    EXPECT_EQ(typedOne.count, 1u);
    // The cursor stands after the '7', at index 1. Backspace therefore reports a step of -1 to be
    // made before the removal, and the removal itself at index 0.
    LineChange back = applyKey(line, Key::Backspace);
    EXPECT_EQ(back.kind, Kind::Remove);
    EXPECT_TRUE(back.movesFirst);
    EXPECT_EQ(back.move, -1);
    EXPECT_EQ(back.at, 0u);
    applyKey(line, keyOf('7'));
    // Home puts the index back on the '7'; without it Delete would be at the end of the line and
    // have nothing to remove.
    applyKey(line, Key::Home);
    LineChange deleted = applyKey(line, Key::Delete);
    EXPECT_EQ(deleted.kind, Kind::Remove);
    EXPECT_FALSE(deleted.movesFirst) << "Delete takes the byte under the cursor, which stays";
}

}  // namespace
