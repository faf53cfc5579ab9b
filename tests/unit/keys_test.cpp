// The key source: console key events to KeyCodes, the Alt keypad entry, the
// KeyRing and the control notifications.
#include <optional>

#include "console/keys/key_ring.h"
#include "console/keys/key_source.h"
#include "console/output/print.h"
#include "tests/unit/console_fixture.h"

using namespace console;
using platform::KeyEvent;

namespace {

constexpr uint32_t kAlt = platform::kLeftAlt;
constexpr uint32_t kCtrl = platform::kLeftCtrl;
constexpr uint32_t kShift = platform::kShift;
constexpr uint32_t kGrey = platform::kEnhancedKey;

KeyEvent press(uint16_t vk, uint16_t scan, uint8_t c, uint32_t modifiers = 0) {
    KeyEvent e;
    e.virtualKey = vk;
    e.scanCode = scan;
    e.character = c;
    e.modifiers = modifiers;
    return e;
}
KeyEvent release(KeyEvent e) {
    e.keyDown = false;
    return e;
}

std::vector<KeyCode> drain() {
    std::vector<KeyCode> codes;
    for (KeyCode c; takeKey(c);) codes.push_back(c);
    return codes;
}

}  // namespace

class KeySourceTest : public ConsoleTest {};

TEST_F(KeySourceTest, TranslatesKeyPresses) {
    const struct {
        const char* name;
        KeyEvent press;
        std::optional<KeyCode> code;
    } cases[] = {
        {"F1", press(0x70, 59, 0), 15359},
        {"Shift+F1", press(0x70, 59, 0, kShift), 21759},
        {"Ctrl+F1", press(0x70, 59, 0, kCtrl), 24319},
        {"Alt+F1", press(0x70, 59, 0, kAlt), 26879},
        {"right Alt+F1", press(0x70, 59, 0, platform::kRightAlt), 26879},
        {"Ctrl+Alt+F1 uses Alt", press(0x70, 59, 0, kAlt | kCtrl), 26879},
        {"F12", press(0x7B, 88, 0), 34559},
        {"Alt+F12", press(0x7B, 88, 0, kAlt), 36095},
        {"grey Up", press(0x26, 72, 0, kGrey), 18687},
        {"Ctrl+Up", press(0x26, 72, 0, kGrey | kCtrl), 36351},
        {"Alt+Up", press(0x26, 72, 0, kGrey | kAlt), 39167},
        {"Shift+Up", press(0x26, 72, 0, kGrey | kShift), 18687},
        {"keypad Up", press(0x26, 72, 0), 18687},
        {"keypad Ctrl+Home", press(0x24, 71, 0, kCtrl), 30719},
        {"keypad Shift+Home: no entry", press(0x24, 71, 0, kShift), std::nullopt},
        {"keypad Enter with its character", press(0x0D, 28, 13, kGrey), 13},
        {"keypad Enter with Alt and no character", press(0x0D, 28, 0, kGrey | kAlt), 42751},
        {"keypad / with Shift", press(0x6F, 53, 0, kGrey | kShift), 63},
        {"grey key without a row", press(0x5B, 91, 0, kGrey), std::nullopt},
        {"Shift+Tab", press(0x09, 15, 9, kShift), 4095},
        {"Ctrl+Tab", press(0x09, 15, 9, kCtrl), 38143},
        {"Alt+Backspace", press(0x08, 14, 8, kAlt), 57599},
        {"Alt+Esc", press(0x1B, 1, 27, kAlt), 511},
        {"Shift+Tab without its character", press(0x09, 15, 0, kShift), std::nullopt},
        {"Alt+Esc without its character", press(0x1B, 1, 0, kAlt), std::nullopt},
        {"Alt+A", press('A', 30, 'a', kAlt), 7935},
        {"right Alt+A", press('A', 30, 'a', platform::kRightAlt), 7935},
        {"Alt+Shift+A", press('A', 30, 'A', kAlt | kShift), 7935},
        {"Ctrl+A", press('A', 30, 1, kCtrl), 1},
        {"Ctrl+2", press('2', 3, 0, kCtrl), std::nullopt},
        {"AltGr character", press('Q', 16, '@', platform::kRightAlt | kCtrl), '@'},
        {"plain letter", press('A', 30, 'a'), 'a'},
        {"Enter", press(0x0D, 28, 13), 13},
        {"Escape", press(0x1B, 1, 27), 27},
        {"shift alone", press(0x10, 42, 0, kShift), std::nullopt},
        {"scan code above the table", press(0, 100, 0xE8), 0xE8},
        {"scan code above the table, no character", press(0, 100, 0), std::nullopt},
        {"F11", press(0x7A, 87, 0), 34303},
        {"Alt+5 on the keypad, Num Lock off", press(0x0C, 76, 0, kAlt), 19711},
    };
    for (const auto& c : cases) EXPECT_EQ(translateKeyEvent(c.press), c.code) << c.name;
}

TEST_F(KeySourceTest, AltWithKeypadDigitsEntersACode) {
    const KeyEvent altRelease = release(press(0x12, 56, 0));
    const struct {
        const char* name;
        std::vector<int> digits;
        uint32_t modifiers;
        std::vector<KeyCode> codes;
    } cases[] = {
        {"6 5", {6, 5}, kAlt, {65}},
        {"6 5 with the right Alt", {6, 5}, platform::kRightAlt, {65}},
        {"3 2 1 wraps to 65", {3, 2, 1}, kAlt, {65}},
        {"2 5 6 gives 0", {2, 5, 6}, kAlt, {0}},
        {"with Shift the digits are keys", {6, 5}, kAlt | kShift, {'6', '5'}},
    };
    for (const auto& c : cases) {
        fresh();
        for (int d : c.digits) {
            uint8_t character = (c.modifiers & kShift) ? uint8_t('0' + d) : 0;
            KeyEvent digit = press(uint16_t(0x60 + d), 71, character, c.modifiers);
            handleKeyEvent(digit);
            handleKeyEvent(release(digit));
        }
        handleKeyEvent(altRelease);
        EXPECT_EQ(drain(), c.codes) << c.name;
    }
}

TEST_F(KeySourceTest, KeypadKeysWithNumLockOffNeverAccumulate) {
    handleKeyEvent(press(0x24, 71, 0, kAlt));  // Alt+Home from the keypad: no Alt entry
    handleKeyEvent(release(press(0x12, 56, 0)));
    EXPECT_TRUE(drain().empty());
}

TEST_F(KeySourceTest, AnotherKeyDropsAnUnfinishedEntry) {
    handleKeyEvent(press(0x66, 77, 0, kAlt));
    handleKeyEvent(press('A', 30, 'a', kAlt));
    handleKeyEvent(release(press(0x12, 56, 0)));
    EXPECT_EQ(drain(), (std::vector<KeyCode>{7935}));
}

TEST_F(KeySourceTest, RepeatCountsAndOtherEvents) {
    KeyEvent repeated = press('A', 30, 'a');
    repeated.repeatCount = 3;
    KeyEvent zero = press('B', 48, 'b');
    zero.repeatCount = 0;
    platform::InputRecord mouse;
    mouse.kind = platform::InputRecord::Kind::Other;
    con.queueKey(repeated);
    con.queueKey(zero);
    con.queueRecord(mouse);
    con.queueKey(release(press('C', 46, 'c')));
    EXPECT_EQ(readKeyText(), "a");
    EXPECT_EQ(readKeyText(), "");
}

TEST_F(KeySourceTest, KeyTextForms) {
    for (KeyCode code : {KeyCode(255), KeyCode(18687), KeyCode(0)}) pushKey(code);
    EXPECT_EQ(readKeyText(), std::string(1, char(255)));
    EXPECT_EQ(readKeyText(), (std::string{char(255), char(72)}));
    EXPECT_EQ(readKeyText(), std::string(1, '\0'));
    EXPECT_EQ(readKeyText(), "");
}

TEST_F(KeySourceTest, TheRingKeepsTheLast511Codes) {
    for (KeyCode code = 1; code <= 600; ++code) pushKey(code);
    std::vector<KeyCode> codes = drain();
    ASSERT_EQ(codes.size(), 511u);
    EXPECT_EQ(codes.front(), 90);
    EXPECT_EQ(codes.back(), 600);
    for (size_t i = 1; i < codes.size(); ++i) ASSERT_EQ(codes[i], codes[i - 1] + 1);
}

TEST_F(KeySourceTest, PollingLeavesKeysWithTheConsoleWhileTheRingIsFull) {
    for (int i = 0; i < 600; ++i) con.queueKey(press('A', 30, 'a'));
    EXPECT_TRUE(keyAvailable());
    int taken = 0;
    while (!readKeyText().empty()) ++taken;
    EXPECT_EQ(taken, 600);
}

TEST_F(KeySourceTest, ControlNotifications) {
    EXPECT_EQ(con.ctrlHandler(), nullptr) << "registered when the handles are taken";
    consoleInputHandle();
    ASSERT_NE(con.ctrlHandler(), nullptr);
    for (uint32_t type : {platform::kCtrlClose, platform::kCtrlLogoff, platform::kCtrlShutdown})
        EXPECT_TRUE(con.ctrlHandler()(type));
    for (uint32_t type : {platform::kCtrlC, platform::kCtrlBreak}) EXPECT_FALSE(con.ctrlHandler()(type));
    EXPECT_EQ(drain(), (std::vector<KeyCode>{codeOf(Key::AltF4), codeOf(Key::AltF4), codeOf(Key::AltF4)}));
}

TEST_F(KeySourceTest, RedirectedInputHasNoKeys) {
    con.inputIsConsole = false;
    con.queueKey(press('A', 30, 'a'));
    EXPECT_FALSE(keyAvailable());
    EXPECT_EQ(readKeyText(), "");
}

// Whatever mode the console had: Ctrl+C stays a notification, never a key,
// and the other bits stay as they were.
TEST_F(KeySourceTest, TakingTheHandlesSwitchesOnProcessedInput) {
    for (uint32_t found : {0x1f7u, 0x1f6u, 0x0u}) {
        fresh();
        con.setConsoleMode(platform::Handle::Input, found);
        consoleInputHandle();
        EXPECT_EQ(con.inputMode(), found | platform::kProcessedInput) << found;
    }
}

#if defined(__x86_64__) || defined(__i386__)
#include <fenv.h>

TEST(ConsoleLayerStart, SetsExtendedPrecisionAndNearestRoundingAndKeepsTheMasks) {
    const uint16_t before = x87ControlWord();
    // An unmasked exception whose flag is already set would trap at the next
    // x87 instruction: earlier tests may have left a division by zero.
    feclearexcept(FE_ALL_EXCEPT);
    // 24-bit precision, rounding toward zero, division by zero unmasked.
    const uint16_t odd = uint16_t((before & ~(kX87PrecisionMask | kX87RoundingMask | kX87ZeroDivideMask)) | 0x0C00);
    setX87ControlWord(odd);
    setFloatingPointControl();
    const uint16_t after = x87ControlWord();
    setX87ControlWord(before);
    EXPECT_EQ(after & kX87PrecisionMask, kX87Precision64);
    EXPECT_EQ(after & kX87RoundingMask, kX87RoundToNearest);
    EXPECT_EQ(after & kX87ExceptionMasks, odd & kX87ExceptionMasks) << "exception masks as they were";
}

// The program's own thread computes at 64 bits once the layer has started
// (where the system starts it at 53, as Windows does for some threads).
TEST(ConsoleLayerStart, TheProgramThreadComputesAt64Bits) {
    startConsoleLayer();
    EXPECT_EQ(x87ControlWord() & kX87PrecisionMask, kX87Precision64);
    // The double nearest 0.001 lies a little above it: times 1000 that
    // stays above 1 at 64 bits, and rounds to 1 at 53.
    volatile long double thousandth = 0.001;
    EXPECT_GT(thousandth * 1000.0L, 1.0L);
}
#endif

// A notification may end the program: what a redirected output has gathered
// is written out first, whatever the notification.
TEST_F(KeySourceTest, NotificationsWriteOutTheGatheredOutput) {
    con.outputIsConsole = false;
    consoleInputHandle();
    ASSERT_NE(con.ctrlHandler(), nullptr);
    for (uint32_t type : {platform::kCtrlC, platform::kCtrlBreak, platform::kCtrlClose, platform::kCtrlShutdown}) {
        con.rawOutput.clear();
        printText("Q/A=", 4, 17);
        EXPECT_EQ(con.rawOutput, "") << "gathered";
        con.ctrlHandler()(type);
        EXPECT_EQ(con.rawOutput, "Q/A=\r\n") << type;
    }
}

// Input records as the Windows console sends them: a key-up for every
// key-down, the modifier keys as keys of their own, Num Lock's state bit,
// the enhanced bit on the grey keys, Esc with its character, the Alt-up that
// carries the character of an Alt-keypad entry, and records that are not
// keys.
TEST_F(KeySourceTest, RecordsAsTheWindowsConsoleSendsThem) {
    constexpr uint32_t kNumLock = 0x20;
    struct Record {
        bool down;
        uint16_t vk, scan;
        uint8_t character;
        uint32_t modifiers;
    };
    const Record records[] = {
        {true, 0x10, 0x2A, 0, kShift | kNumLock},  // Shift, then A: "A"
        {true, 'A', 0x1E, 'A', kShift | kNumLock},
        {false, 'A', 0x1E, 'A', kShift | kNumLock},
        {false, 0x10, 0x2A, 0, kNumLock},
        {true, 0x24, 0x47, 0, kGrey | kNumLock},  // grey Home
        {false, 0x24, 0x47, 0, kGrey | kNumLock},
        {true, 0x24, 0x47, 0, 0},  // keypad 7 as Home, Num Lock off
        {false, 0x24, 0x47, 0, 0},
        {true, 0x67, 0x47, '7', kNumLock},  // keypad 7, Num Lock on
        {false, 0x67, 0x47, '7', kNumLock},
        {true, 0x2E, 0x53, 0, kGrey | kNumLock},  // grey Delete
        {false, 0x2E, 0x53, 0, kGrey | kNumLock},
        {true, 0x1B, 0x01, 27, kNumLock},  // Esc
        {false, 0x1B, 0x01, 27, kNumLock},
        {true, 0x0D, 0x1C, 13, kGrey | kNumLock},  // keypad Enter
        {false, 0x0D, 0x1C, 13, kGrey | kNumLock},
        {true, 0x12, 0x38, 0, kAlt | kNumLock},  // Alt, keypad 6 and 5, Alt up with "A"
        {true, 0x66, 0x4D, 0, kAlt | kNumLock},
        {false, 0x66, 0x4D, 0, kAlt | kNumLock},
        {true, 0x65, 0x4C, 0, kAlt | kNumLock},
        {false, 0x65, 0x4C, 0, kAlt | kNumLock},
        {false, 0x12, 0x38, 'A', kNumLock},
        {true, 0x08, 0x0E, 8, kNumLock},  // Backspace
        {false, 0x08, 0x0E, 8, kNumLock},
    };
    for (const Record& r : records) {
        KeyEvent e = press(r.vk, r.scan, r.character, r.modifiers);
        e.keyDown = r.down;
        con.queueKey(e);
        platform::InputRecord other;
        other.kind = platform::InputRecord::Kind::Other;  // focus, mouse, buffer size
        if (r.vk == 0x24 && r.down) con.queueRecord(other);
    }
    EXPECT_TRUE(keyAvailable());
    EXPECT_EQ(drain(), (std::vector<KeyCode>{'A', codeOf(Key::Home), codeOf(Key::Home), '7', codeOf(Key::Delete),
                                             codeOf(Key::Escape), codeOf(Key::Enter), 65, codeOf(Key::Backspace)}));
}
