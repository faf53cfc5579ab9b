#include "console/keys/key_source.h"

#include <array>
#include <atomic>
#include <cstdlib>

#include "console/keys/handles.h"
#include "console/session/session.h"

namespace console {

namespace {

// This session's state.
KeySourceState& keys() { return session().keys; }

using platform::KeyEvent;

enum Variant { kPlain, kShifted, kControl, kAlted };

// The variant of a key by modifier precedence: Alt, then Ctrl, then Shift.
Variant variantOf(uint32_t modifiers) {
    if (modifiers & (platform::kRightAlt | platform::kLeftAlt)) return kAlted;
    if (modifiers & (platform::kRightCtrl | platform::kLeftCtrl)) return kControl;
    if (modifiers & platform::kShift) return kShifted;
    return kPlain;
}

// Table 1, the main keys by scan code 0..88: the extended byte of each
// variant, 0 for none.
using MainRow = std::array<uint8_t, 4>;
constexpr std::array<MainRow, 89> kMainKeys = [] {
    std::array<MainRow, 89> t{};
    t[1] = {0, 0, 0, 1};  // Esc
    // 1 .. 0, minus, equals
    for (int s = 2; s <= 13; ++s) t[s] = {0, 0, uint8_t(s == 3 ? 3 : 0), uint8_t(s + 118)};
    t[14] = {0, 0, 0, 224};                                       // Backspace
    t[15] = {0, 15, 148, 15};                                     // Tab
    for (int s = 16; s <= 28; ++s) t[s] = {0, 0, 0, uint8_t(s)};  // Q .. ], Enter
    for (int s = 30; s <= 41; ++s) t[s] = {0, 0, 0, uint8_t(s)};  // A .. `
    for (int s = 44; s <= 53; ++s) t[s] = {0, 0, 0, uint8_t(s)};  // Z .. /
    // F1 .. F10
    for (int s = 59; s <= 68; ++s) t[s] = {uint8_t(s), uint8_t(s + 25), uint8_t(s + 35), uint8_t(s + 45)};
    t[71] = {71, 0, 119, 0};       // keypad 7 / Home
    t[72] = {72, 0, 141, 0};       // keypad 8 / Up
    t[73] = {73, 0, 132, 0};       // keypad 9 / Page Up
    t[75] = {75, 0, 115, 0};       // keypad 4 / Left
    t[76] = {76, 0, 143, 76};      // keypad 5
    t[77] = {77, 0, 116, 0};       // keypad 6 / Right
    t[79] = {79, 0, 117, 0};       // keypad 1 / End
    t[80] = {80, 0, 145, 0};       // keypad 2 / Down
    t[81] = {81, 0, 118, 0};       // keypad 3 / Page Down
    t[82] = {82, 0, 146, 0};       // keypad 0 / Insert
    t[83] = {83, 0, 147, 0};       // keypad . / Delete
    t[87] = {133, 135, 137, 139};  // F11
    t[88] = {134, 136, 138, 140};  // F12
    return t;
}();

// Table 2, the enhanced keys: a character, an extended byte, or nothing.
struct EnhancedEntry {
    enum Kind : uint8_t { None, Character, Extended } kind;
    uint8_t value;
};
struct EnhancedRow {
    uint8_t scanCode;
    EnhancedEntry entries[4];
};
constexpr EnhancedEntry chr(uint8_t c) { return {EnhancedEntry::Character, c}; }
constexpr EnhancedEntry ext(uint8_t b) { return {EnhancedEntry::Extended, b}; }
constexpr EnhancedRow greyKey(uint8_t s, uint8_t ctrl, uint8_t alt) {
    return {s, {ext(s), ext(s), ext(ctrl), ext(alt)}};
}

constexpr EnhancedRow kEnhancedKeys[] = {
    {28, {chr(13), chr(13), chr(10), ext(166)}},   // keypad Enter
    {53, {chr(47), chr(63), ext(149), ext(164)}},  // keypad /
    greyKey(71, 119, 151),                         // Home
    greyKey(72, 141, 152),                         // Up
    greyKey(73, 132, 153),                         // Page Up
    greyKey(75, 115, 155),                         // Left
    greyKey(77, 116, 157),                         // Right
    greyKey(79, 117, 159),                         // End
    greyKey(80, 145, 160),                         // Down
    greyKey(81, 118, 161),                         // Page Down
    greyKey(82, 146, 162),                         // Insert
    greyKey(83, 147, 163),                         // Delete
};

std::optional<KeyCode> translateEnhanced(const KeyEvent& press) {
    for (const EnhancedRow& row : kEnhancedKeys) {
        if (row.scanCode != press.scanCode) continue;
        const EnhancedEntry& entry = row.entries[variantOf(press.modifiers)];
        switch (entry.kind) {
        case EnhancedEntry::Character: return KeyCode(entry.value);
        case EnhancedEntry::Extended: return extendedKey(entry.value);
        case EnhancedEntry::None: return std::nullopt;
        }
    }
    return std::nullopt;
}

uint32_t swapLetterCase(uint32_t k) {
    if (k >= 'A' && k <= 'Z') return k + ('a' - 'A');
    if (k >= 'a' && k <= 'z') return k - ('a' - 'A');
    return k;
}

// Only a handler that is registered now is taken back, from a console that
// is there: the step never makes one (a terminal console made here would
// write to the terminal at the very end).
void unregisterCtrlHandler() {
    platform::Console* con = platform::existingConsole();
    Session* current = currentSession();
    if (current != nullptr && current->keys.ctrlHandlerRegistered && con != nullptr)
        con->setCtrlHandler(consoleCtrlHandler, false);
}

// The at-exit step is the process's, registered once however often the
// layer's state is emptied.
void registerAtExitOnce() {
    static bool registered = false;
    if (!registered) registered = std::atexit(unregisterCtrlHandler) == 0;
}

}  // namespace

std::optional<KeyCode> translateKeyEvent(const KeyEvent& press) {
    const uint8_t c = press.character;
    if ((press.modifiers & platform::kEnhancedKey) && c == 0) return translateEnhanced(press);
    if (press.scanCode > 88) return c != 0 ? std::optional<KeyCode>(c) : std::nullopt;
    uint32_t k = platform::console().mapVirtualKeyToChar(press.virtualKey) & 0xFFFF;
    Variant variant = variantOf(press.modifiers);
    uint8_t extended = kMainKeys[press.scanCode][variant];
    if (variant == kPlain && c != 0) extended = 0;
    if (extended != 0 && (c == k || c == swapLetterCase(k))) return extendedKey(extended);
    return c != 0 ? std::optional<KeyCode>(c) : std::nullopt;
}

void handleKeyEvent(const KeyEvent& event) {
    // The press's code, where it has one.
    KeyCode code = 0;
    bool coded = false;
    if (event.keyDown) {
        const std::optional<KeyCode> translated = translateKeyEvent(event);
        coded = translated.has_value();
        code = translated.value_or(0);
    }
    const uint32_t m = event.modifiers;
    const bool altOnly = (m & (platform::kRightAlt | platform::kLeftAlt)) &&
                         !(m & (platform::kRightCtrl | platform::kLeftCtrl | platform::kShift));
    if (event.virtualKey >= 96 && event.virtualKey <= 105 && altOnly) {
        if (event.keyDown)
            keys().altKeypadValue = int32_t(uint32_t(keys().altKeypadValue) * 10u + uint32_t(event.virtualKey - 96));
        if (coded) pushKey(code);
        return;
    }
    if (coded) {
        keys().altKeypadValue = 0;
        pushKey(code);
        return;
    }
    if (altOnly || keys().altKeypadValue == 0) return;
    pushKey(KeyCode(uint32_t(keys().altKeypadValue) & 0xFF));
    keys().altKeypadValue = 0;
}

void registerCtrlHandler() {
    if (keys().ctrlHandlerRegistered) return;
    keys().ctrlHandlerRegistered = true;
    registerAtExitOnce();
    platform::console().setCtrlHandler(consoleCtrlHandler, true);
}

void pollConsoleInput() {
    consoleInputHandle();
    platform::Console& con = platform::console();
    platform::InputRecord record;
    // A full ring takes no more: the keys wait in the console's input
    // instead of pushing out the oldest ones.
    while (!ringIsFull() && con.peekInput(record) == 1) {
        if (con.readInput(record) != 1) break;
        if (record.kind != platform::InputRecord::Kind::Key) continue;
        if (record.key.keyDown && record.key.repeatCount == 0) continue;
        handleKeyEvent(record.key);
    }
}

bool keyAvailable() {
    pollConsoleInput();
    return ringHasKey();
}

std::string readKeyText() {
    pollConsoleInput();
    KeyCode code;
    if (!takeKey(code)) return std::string();
    if (code >= 0 && code <= 255) return std::string(1, char(code));
    return std::string{char(255), char(uint32_t(code) >> 8)};
}

// Every notification may end the program: the ending steps come first.
bool consoleCtrlHandler(uint32_t ctrlType) {
    Session* current = currentSession();
    if (void (*steps)() = current != nullptr ? current->endingSteps.load() : nullptr) steps();
    switch (ctrlType) {
    case platform::kCtrlClose:
    case platform::kCtrlLogoff:
    case platform::kCtrlShutdown: pushKey(codeOf(Key::AltF4)); return true;
    default: return false;
    }
}

void setEndingSteps(void (*steps)()) { session().endingSteps.store(steps); }

}  // namespace console
