// Terminal input bytes to KeyCodes: the decoder's key events through the key
// source, as a terminal's keys reach the line editor.
#include <algorithm>
#include <cstring>
#include <optional>

#include "console/keys/key_ring.h"
#include "console/keys/key_source.h"
#include "console/platform/terminal/code_page.h"
#include "console/platform/terminal/key_decoder.h"
#include "tests/unit/console_fixture.h"

using namespace console;
using platform::terminal::KeyDecoder;
using Codes = std::vector<KeyCode>;

namespace {

// Feeds each chunk at 1 ms apart, then lets every timeout pass.
Codes codesOf(const std::vector<std::string>& chunks, bool utf8 = true) {
    // The decoder is new for each call, but the keys pass through the fixture's layer, so a test
    // must derive from ConsoleTest to use this helper.
    KeyDecoder decoder(utf8);
    std::vector<platform::KeyEvent> events;
    int64_t now = 1000;
    // The clock moves on after each chunk: the first arrives at 1000, the second at 1001. Such
    // gaps are far below the escape timeout, so a sequence split over chunks is still one
    // sequence.
    for (const std::string& chunk : chunks) decoder.feed(chunk.data(), chunk.size(), now++, events);
    // Settles whatever still waits, such as a lone ESC or an Alt+keypad number, which would
    // otherwise give no event.
    decoder.expire(now + 5000, events);
    for (const platform::KeyEvent& e : events) handleKeyEvent(e);
    Codes codes;
    // Takes keys until none is left, so that one case leaves nothing behind for the next case on
    // the same layer.
    for (KeyCode c; takeKey(c);) codes.push_back(c);
    return codes;
}

}  // namespace

class KeyDecoderTest : public ConsoleTest {};

TEST_F(KeyDecoderTest, SequencesOfEachTerminalFamily) {
    // In the xterm forms the number after the semicolon is 1 plus the modifiers, with Shift 1, Alt
    // 2 and Ctrl 4. So 1;2P is Shift+F1 and 1;7A is Ctrl+Alt+Up, where Alt wins and the code is
    // that of Alt+Up, 152.
    const struct {
        const char* name;
        // Some literals are cut in two after \x1b because a hex escape takes in every hex digit
        // that follows: "\x1ba" would be one escape, not ESC and the letter a.
        std::string bytes;
        // An empty list means that the bytes must type nothing at all.
        Codes codes;
    } cases[] = {
        // xterm and its kin
        {"Up, Down, Right, Left",
         "\x1b[A\x1b[B\x1b[C\x1b[D",
         {codeOf(Key::Up), codeOf(Key::Down), codeOf(Key::Right), codeOf(Key::Left)}},
        {"application cursor keys", "\x1bOA\x1bOD", {codeOf(Key::Up), codeOf(Key::Left)}},
        {"Home, End",
         "\x1b[H\x1b[F\x1bOH\x1bOF",
         {codeOf(Key::Home), codeOf(Key::End), codeOf(Key::Home), codeOf(Key::End)}},
        {"Delete, Insert, Page Up, Page Down",
         "\x1b[3~\x1b[2~\x1b[5~\x1b[6~",
         {codeOf(Key::Delete), extendedKey(82), extendedKey(73), extendedKey(81)}},
        {"F1..F4", "\x1bOP\x1bOQ\x1bOR\x1bOS", {extendedKey(59), extendedKey(60), extendedKey(61), extendedKey(62)}},
        {"F5..F12",
         "\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~\x1b[23~\x1b[24~",
         {extendedKey(63), extendedKey(64), extendedKey(65), extendedKey(66), extendedKey(67), extendedKey(68),
          extendedKey(133), extendedKey(134)}},
        {"Shift+F1", "\x1b[1;2P", {extendedKey(84)}},
        {"Ctrl+F1, Alt+F1", "\x1b[1;5P\x1b[1;3P", {extendedKey(94), extendedKey(104)}},
        {"Alt+F12", "\x1b[24;3~", {extendedKey(140)}},
        {"Ctrl+Up, Alt+Up, Shift+Up",
         "\x1b[1;5A\x1b[1;3A\x1b[1;2A",
         {extendedKey(141), extendedKey(152), codeOf(Key::Up)}},
        {"Ctrl+Delete", "\x1b[3;5~", {extendedKey(147)}},
        {"Ctrl+Alt+Up uses Alt", "\x1b[1;7A", {extendedKey(152)}},
        {"old xterm Shift+F1", "\x1bO2P", {extendedKey(84)}},
        {"Shift+Tab", "\x1b[Z", {extendedKey(15)}},
        // VT220, tmux, screen
        {"Home 1~, End 4~", "\x1b[1~\x1b[4~", {codeOf(Key::Home), codeOf(Key::End)}},
        // rxvt
        {"Home 7~, End 8~", "\x1b[7~\x1b[8~", {codeOf(Key::Home), codeOf(Key::End)}},
        {"rxvt Shift+Up, Ctrl+Up", "\x1b[a\x1bOa", {codeOf(Key::Up), extendedKey(141)}},
        {"rxvt Ctrl+Home, Shift+Delete", "\x1b[7^\x1b[3$", {extendedKey(119), codeOf(Key::Delete)}},
        {"rxvt F1 11~", "\x1b[11~", {extendedKey(59)}},
        // Linux console
        {"F1..F5", "\x1b[[A\x1b[[B\x1b[[E", {extendedKey(59), extendedKey(60), extendedKey(63)}},
        // plain bytes
        {"Enter as CR, LF", "\r\n", {13, 10}},
        {"Backspace as DEL and BS", "\x7f\b", {8, 8}},
        {"Tab", "\t", {9}},
        {"control characters", "\x01\x1a\x1d", {1, 26, 29}},
        {"keypad Enter", "\x1bOM", {13}},
        {"keypad digits and operators", "\x1bOq\x1bOy\x1bOk\x1bOn", {'1', '9', '+', '.'}},
        // Ctrl with keypad digits: the chords of the console's Ctrl table
        // (Ctrl+End, Ctrl+Insert, Ctrl+Page Up), which the editor ignores;
        // never the digits.
        {"Ctrl with keypad digits", "\x1bO5q\x1bO5p\x1bO5y", {extendedKey(117), extendedKey(146), extendedKey(132)}},
        // Alt as an ESC prefix
        {"Alt+a, Alt+A",
         "\x1b"
         "a\x1b"
         "A",
         {extendedKey(30), extendedKey(30)}},
        {"Alt+Backspace", "\x1b\x7f", {extendedKey(224)}},
        {"Alt+Tab", "\x1b\t", {extendedKey(15)}},
        {"Alt+Esc", "\x1b\x1b", {511}},
        {"Alt+Up as ESC CSI A", "\x1b\x1b[A", {extendedKey(152)}},
        {"Alt+keypad Enter", "\x1b\x1bOM", {extendedKey(166)}},
        {"Alt+digit",
         "\x1b"
         "1",
         {extendedKey(120)}},
        // text
        {"ASCII text", "1.5e3", {'1', '.', '5', 'e', '3'}},
        {"UTF-8 to the code page", "\xc3\xa8\xc3\xa0\xc3\xb9", {0x8A, 0x85, 0x97}},
        {"characters outside the code page are dropped",
         "a\xe2\x82\xac"
         "b",
         {'a', 'b'}},
        {"broken UTF-8 is dropped",
         "\xc3"
         "a\xff"
         "b",
         {'a', 'b'}},
        // what is not a key
        {"cursor position report", "\x1b[12;40R", {}},
        {"unknown sequences", "\x1b[99~\x1b[?1;2c\x1b[200~x", {'x'}},
    };
    // The bytes go in as a single chunk, as if one read had delivered them all.
    for (const auto& c : cases) EXPECT_EQ(codesOf({c.bytes}), c.codes) << c.name;
}

TEST_F(KeyDecoderTest, ASequenceSplitAcrossReadsWaitsForItsRest) {
    // The cuts fall after ESC, inside the parameters, inside a UTF-8 character and between two
    // ESCs. The last one shows that ESC ESC may not be settled as Alt+Esc while an arrow sequence
    // can still follow.
    const std::vector<std::vector<std::string>> splits = {
        {"\x1b", "[", "1", ";", "5", "A"}, {"\x1b[1;", "5A"}, {"\x1b", "OP"}, {"\xc3", "\xa8"}, {"\x1b", "\x1b", "[A"},
    };
    // Matched to the splits by index, so a new split needs its codes at the same place here.
    const Codes expected[] = {{extendedKey(141)}, {extendedKey(141)}, {extendedKey(59)}, {0x8A}, {extendedKey(152)}};
    for (size_t i = 0; i < splits.size(); ++i) EXPECT_EQ(codesOf(splits[i]), expected[i]) << i;
}

TEST_F(KeyDecoderTest, ALoneEscapeIsEscAfterItsTimeout) {
    // The decoder is driven directly here, because codesOf runs the clock far past the timeout and
    // would hide the exact moment.
    KeyDecoder decoder(true);
    std::vector<platform::KeyEvent> events;
    decoder.feed("\x1b", 1, 1000, events);
    // An ESC may be the start of a sequence, so it gives no event yet.
    EXPECT_TRUE(events.empty());
    // 20 ms of the wait have passed and 30 remain, which fixes the timeout at 50 ms.
    EXPECT_EQ(decoder.msUntilExpiry(1020), 30);
    decoder.expire(1000 + KeyDecoder::kEscapeTimeoutMs - 1, events);
    EXPECT_TRUE(events.empty());
    // The limit is inclusive: at 1049 the ESC still waits, at 1050 it becomes a key.
    decoder.expire(1000 + KeyDecoder::kEscapeTimeoutMs, events);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].character, 27);
    // With nothing pending the answer is -1, not 0, which would mean that something is due now.
    EXPECT_EQ(decoder.msUntilExpiry(2000), -1);
}

// What is left at the timeout is a key only if it can be read as Alt and one character. ESC [ and
// ESC O can, and give the codes of Alt+[ and Alt+O; a sequence that already has parameters cannot,
// and gives nothing.
TEST_F(KeyDecoderTest, IncompleteSequencesAfterTheirTimeout) {
    EXPECT_EQ(codesOf({"\x1b["}), (Codes{extendedKey(26)})) << "Alt+[";
    EXPECT_EQ(codesOf({"\x1bO"}), (Codes{extendedKey(24)})) << "Alt+O";
    EXPECT_EQ(codesOf({"\x1b[1;5"}), Codes{}) << "dropped";
    EXPECT_EQ(codesOf({"\x1b", "x"}), (Codes{extendedKey(45)})) << "ESC then x within the timeout is Alt+x";
}

TEST_F(KeyDecoderTest, AltWithKeypadDigits) {
    // The final letters p to y stand for the keypad digits 0 to 9, so v and u enter 6 and 5.
    // Terminals send no release of Alt, so the number 65 comes out when the timeout passes.
    EXPECT_EQ(codesOf({"\x1b\x1bOv", "\x1b\x1bOu"}), (Codes{65})) << "released by the timeout";
    // The digits are 3, 2 and 1. The number 321 keeps only its low byte, 321 - 256 = 65, and it
    // must come out before the Enter that released it.
    EXPECT_EQ(codesOf({"\x1b\x1bOs\x1b\x1bOr\x1b\x1bOq", "\r"}), (Codes{65, 13})) << "released by the next key";
}

TEST_F(KeyDecoderTest, WithoutUtf8EachByteIsACharacter) {
    // With UTF-8 on, 0xE8 would open a three-byte character and these two bytes would be an
    // incomplete one.
    EXPECT_EQ(codesOf({"\xe8\x80"}, false), (Codes{0xE8, 0x80}));
}

TEST_F(KeyDecoderTest, AnOverlongSequenceIsDroppedWholeHoweverItArrives) {
    // The body passes the length limit long before its end, yet the bytes after that point, the
    // slash and the second parameter included, must not be typed. The tilde ends the sequence, so
    // x is the first byte that counts as a key.
    const std::string overlong = "\x1b[" + std::string(40, '1') + "/3;~x";
    std::vector<std::string> bytewise;
    // One byte per read makes the decoder remember between calls that it is discarding a sequence.
    for (char c : overlong) bytewise.push_back(std::string(1, c));
    EXPECT_EQ(codesOf({overlong}), (Codes{'x'}));
    EXPECT_EQ(codesOf(bytewise), (Codes{'x'}));
    // The carriage return ends the discarding and is still an Enter itself, so 13 comes before z.
    EXPECT_EQ(codesOf({"\x1bO" + std::string(40, '2') + "\rz"}), (Codes{13, 'z'})) << "a control byte ends it";
}

// An overlong sequence cut off by the terminal: a digit typed after a pause
// is a digit, not more of the sequence.
TEST_F(KeyDecoderTest, APauseEndsAnOverlongSequence) {
    KeyDecoder decoder(true);
    std::vector<platform::KeyEvent> events;
    const std::string overlong = "\x1b[" + std::string(40, '1');
    decoder.feed(overlong.data(), overlong.size(), 1000, events);
    EXPECT_EQ(decoder.msUntilExpiry(1000), -1) << "nothing waits: the bytes were dropped";
    // No call to expire comes in between: feed itself has to see from the time it is given that
    // the pause is over. Otherwise the 5 would be swallowed as one more parameter digit.
    decoder.feed("5", 1, 1000 + KeyDecoder::kEscapeTimeoutMs, events);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].character, '5');
}

// Checks the upper half of the code page in both directions, so that a byte shown on the terminal
// and typed back is the same byte again.
TEST(CodePage, EveryByteShowsAsOneCharacterThatTypesTheSameByte) {
    using namespace platform::terminal;
    std::vector<uint32_t> seen;
    for (int b = 0x80; b <= 0xFF; ++b) {
        uint32_t glyph = glyphOfByte(uint8_t(b));
        // From 0xA0 up, because U+0080 to U+009F are control characters that a terminal could act
        // on.
        EXPECT_GE(glyph, 0xA0u) << b;
        EXPECT_EQ(byteOfCharacter(glyph), b) << b;
        // No earlier byte may have the same glyph, or the way back would be ambiguous.
        EXPECT_EQ(std::count(seen.begin(), seen.end(), glyph), 0) << b;
        seen.push_back(glyph);
    }
    EXPECT_EQ(glyphOfByte(0x8A), 0xE8u);  // è
    EXPECT_EQ(glyphOfByte(0xF8), 0xB0u);  // °
    for (int b = 0; b < 0x20; ++b) EXPECT_GE(glyphOfByte(uint8_t(b)), 0x20u) << "no control byte reaches the terminal";
    EXPECT_EQ(byteOfCharacter(0x20AC), -1) << "the euro sign is not in the code page";
    std::string utf8;
    appendUtf8(utf8, 0x2591);
    // 0x2591 splits into the bit groups 0010, 010110 and 010001, which gives the three bytes E2,
    // 96 and 91.
    EXPECT_EQ(utf8, "\xe2\x96\x91");
}

// The terminal's replies to the program's questions are no keys, whenever
// they come and however they are split: the report of mode 1036 is kept for
// the program, and a cursor position that comes after its wait is dropped.
TEST(KeyDecoderReplies, AreTakenOutOfTheInput) {
    using platform::terminal::AltMode;
    const struct {
        // The split case cuts on both sides of the dollar sign, since that byte also ends some
        // rxvt keys and must not end the report early.
        std::vector<std::string> chunks;
        // An empty optional means that no report was seen. That differs from AltMode::Unknown,
        // which is a report whose value is 0.
        std::optional<AltMode> mode;
        size_t events;
    } cases[] = {
        {{"\x1b[?1036;2$y"}, AltMode::Off, 0},
        {{"\x1b[?1036;2", "$", "y"}, AltMode::Off, 0},
        {{"\x1b[?1036;1$y7"}, AltMode::On, 2},  // the 7 typed after it: a key down and up
        {{"\x1b[?1036;3$y"}, AltMode::On, 0},
        {{"\x1b[?1036;4$y"}, AltMode::Off, 0},
        {{"\x1b[?1036;0$y"}, AltMode::Unknown, 0},
        {{"\x1b[?2004;1$y"}, std::nullopt, 0},  // another mode's report: nothing
        {{"\x1b[2$"}, std::nullopt, 1},         // rxvt's Shift+Insert stays a key
    };
    for (const auto& c : cases) {
        KeyDecoder decoder(true);
        std::vector<platform::KeyEvent> events;
        int64_t now = 1000;
        for (const std::string& chunk : c.chunks) decoder.feed(chunk.data(), chunk.size(), now++, events);
        // Brings out any piece of a reply that was held back, so that it would be counted below as
        // a key.
        decoder.expire(now + 5000, events);
        EXPECT_EQ(decoder.takeAltModeReply(), c.mode) << c.chunks[0];
        EXPECT_EQ(decoder.takeAltModeReply(), std::nullopt) << "taken once: " << c.chunks[0];
        size_t downs = 0;
        for (const platform::KeyEvent& e : events) downs += e.keyDown ? 1 : 0;
        // Only zero or nonzero matters in the events field: a nonzero value asks for exactly one
        // key down.
        EXPECT_EQ(downs, c.events == 0 ? 0u : 1u) << c.chunks[0];
    }
    for (const char* reply : {"\x1b[12;40R", "\x1b[1;1R"}) {
        KeyDecoder decoder(true);
        std::vector<platform::KeyEvent> events;
        // Announces one reply, so just the first of the two fed below is taken as an answer.
        decoder.awaitCursorReply();
        decoder.feed(reply, std::strlen(reply), 1000, events);
        decoder.feed(reply, std::strlen(reply), 1001, events);  // a second one is what it is
        decoder.expire(9000, events);
        size_t downs = 0;
        for (const platform::KeyEvent& e : events) downs += e.keyDown ? 1 : 0;
        // Picks out the reply 1;1R, which has the form of an xterm function key with parameters
        // and so types one key the second time. 12;40R fits no key and types nothing. The message
        // skips the ESC to stay printable.
        EXPECT_EQ(downs, reply[2] == '1' && reply[3] == ';' ? 1u : 0u) << "a late reply types nothing: " << reply + 1;
    }
}

// A reply that a slow link splits, at any byte and after any pause up to
// the hold, is a reply however its pieces are spread in time, and keys
// typed between the pieces (that cannot be its own bytes) are kept, in order; a key's own sequence, in one
// burst, stays a key, and a lone Esc is the Esc key once the hold is over.
TEST_F(KeyDecoderTest, ARepliesSplitByASlowLink) {
    using platform::terminal::AltMode;
    const std::string alt = "\x1b[?1036;1$y", cursor = "\x1b[12;40R";
    struct Case {
        std::string reply;
        size_t cut;
        int gapMs;
        std::string typedBetween;  // at half the gap
    };
    std::vector<Case> cases;
    for (const std::string& reply : {alt, cursor})
        for (size_t cut = 1; cut < reply.size(); ++cut)
            for (int gap : {60, 200, 600})
                // Keys that cannot be the reply's own bytes (a digit typed
                // among a cursor report's digits would be one of them).
                for (const char* typed : {"", reply == alt ? "150" : "ab"}) cases.push_back({reply, cut, gap, typed});
    for (const Case& c : cases) {
        KeyDecoder decoder(true);
        std::vector<platform::KeyEvent> events;
        int64_t now = 100000;
        if (c.reply == alt)
            decoder.awaitAltModeReply(now);
        else
            decoder.awaitCursorReply(now);
        now += 600;  // the reply comes late
        decoder.feed(c.reply.data(), c.cut, now, events);
        decoder.expire(now + c.gapMs / 2 - 1, events);
        if (!c.typedBetween.empty()) decoder.feed(c.typedBetween.data(), c.typedBetween.size(), now + c.gapMs / 2, events);
        decoder.expire(now + c.gapMs - 1, events);
        decoder.feed(c.reply.data() + c.cut, c.reply.size() - c.cut, now + c.gapMs, events);
        decoder.expire(now + c.gapMs + 5000, events);
        for (const platform::KeyEvent& e : events) handleKeyEvent(e);
        std::string typed;
        for (KeyCode k; takeKey(k);) typed += char(k);
        const std::string what = (c.reply == alt ? "the mode's reply" : "the cursor's reply") + std::string(" cut at ") +
                                 std::to_string(c.cut) + ", " + std::to_string(c.gapMs) + " ms apart, '" +
                                 c.typedBetween + "' between";
        EXPECT_EQ(typed, c.typedBetween) << what;
        if (c.reply == alt) {
            EXPECT_EQ(decoder.takeAltModeReply(), AltMode::On) << what;
        }
    }
    // While a reply is awaited, a key's sequence in one burst is the key,
    // and a lone Esc is Esc once the hold is over.
    KeyDecoder decoder(true);
    std::vector<platform::KeyEvent> events;
    decoder.awaitCursorReply(1000);
    decoder.feed("\x1b[3~", 4, 1100, events);
    decoder.feed("\x1b", 1, 1200, events);
    decoder.expire(1200 + KeyDecoder::kReplyHoldMs, events);
    for (const platform::KeyEvent& e : events) handleKeyEvent(e);
    Codes codes;
    for (KeyCode k; takeKey(k);) codes.push_back(k);
    EXPECT_EQ(codes, (Codes{codeOf(Key::Delete), codeOf(Key::Escape)}));
}

// A sequence whose body is as long as any key's may be is still a key; one
// byte more, and it is thrown away whole.
TEST_F(KeyDecoderTest, TheLongestSequenceAccepted) {
    // Leading zeros leave the parameter at 1, so the length grows while the key stays Home. The
    // body is 31 zeros and the 1; the final tilde is not part of it.
    EXPECT_EQ(codesOf({"\x1b[" + std::string(31, '0') + "1~"}), (Codes{codeOf(Key::Home)}))
        << "Home, with a body of 32 bytes";
    // The a shows that the tilde was thrown away with the rest and that normal input goes on right
    // after it.
    EXPECT_EQ(codesOf({"\x1b[" + std::string(32, '0') + "1~a"}), (Codes{'a'})) << "a body of 33 bytes: nothing";
}
