/*
 * Translates between characters and the keys of a US keyboard, and builds key-down events from
 * them. One constant table serves the lookups in both directions, each a linear scan that stops at
 * the first match and gives zeros when nothing matches. The event builders all end in the same
 * function, so a press made from a character has the same form as one made from a known key.
 * Nothing here keeps state between calls.
 */
#include "console/platform/us_keyboard.h"

#include <cstring>

namespace platform {

namespace {

// The keys of the main block, row by row: unshifted and shifted characters,
// the virtual key and the scan code of each.
struct KeyCap {
    char plain;
    char shifted;
    uint16_t virtualKey;
    uint16_t scanCode;
};

// Each character stands in one row only, so the order of the rows does not affect a lookup.
constexpr KeyCap kKeyCaps[] = {
    {'`', '~', 0xC0, 41},  {'1', '!', '1', 2},    {'2', '@', '2', 3},       {'3', '#', '3', 4},   {'4', '$', '4', 5},
    {'5', '%', '5', 6},    {'6', '^', '6', 7},    {'7', '&', '7', 8},       {'8', '*', '8', 9},   {'9', '(', '9', 10},
    {'0', ')', '0', 11},   {'-', '_', 0xBD, 12},  {'=', '+', 0xBB, 13},     {'q', 'Q', 'Q', 16},  {'w', 'W', 'W', 17},
    {'e', 'E', 'E', 18},   {'r', 'R', 'R', 19},   {'t', 'T', 'T', 20},      {'y', 'Y', 'Y', 21},  {'u', 'U', 'U', 22},
    {'i', 'I', 'I', 23},   {'o', 'O', 'O', 24},   {'p', 'P', 'P', 25},      {'[', '{', 0xDB, 26}, {']', '}', 0xDD, 27},
    {'a', 'A', 'A', 30},   {'s', 'S', 'S', 31},   {'d', 'D', 'D', 32},      {'f', 'F', 'F', 33},  {'g', 'G', 'G', 34},
    {'h', 'H', 'H', 35},   {'j', 'J', 'J', 36},   {'k', 'K', 'K', 37},      {'l', 'L', 'L', 38},  {';', ':', 0xBA, 39},
    {'\'', '"', 0xDE, 40}, {'\\', '|', 0xDC, 43}, {'z', 'Z', 'Z', 44},      {'x', 'X', 'X', 45},  {'c', 'C', 'C', 46},
    {'v', 'V', 'V', 47},   {'b', 'B', 'B', 48},   {'n', 'N', 'N', 49},      {'m', 'M', 'M', 50},  {',', '<', 0xBC, 51},
    {'.', '>', 0xBE, 52},  {'/', '?', 0xBF, 53},  {' ', ' ', kVkSpace, 57},
};

}  // namespace

UsKey usKeyForCharacter(uint8_t character) {
    for (const KeyCap& cap : kKeyCaps) {
        // The plain character is tried first, so a space, which is the same in both columns, comes
        // back without shift. '!' fails here on the '1' row and matches below: key '1', scan code
        // 2, shifted.
        if (uint8_t(cap.plain) == character) return UsKey{cap.virtualKey, cap.scanCode, false};
        if (uint8_t(cap.shifted) == character) return UsKey{cap.virtualKey, cap.scanCode, true};
    }
    return UsKey{0, 0, false};
}

// The virtual key must match too, which keeps out shifted symbols: '!' is found on the row of key
// '1' and gives 0. So does a lower-case letter.
uint16_t usScanCodeOfLetter(char upperCaseLetter) {
    for (const KeyCap& cap : kKeyCaps)
        if (cap.shifted == upperCaseLetter && cap.virtualKey == uint16_t(upperCaseLetter)) return cap.scanCode;
    return 0;
}

uint32_t usUnshiftedCharacter(uint32_t virtualKey) {
    switch (virtualKey) {
    case kVkBack: return 8;
    case kVkTab: return 9;
    case kVkReturn: return 13;
    case kVkEscape: return 27;
    case kVkMultiply: return '*';
    case kVkAdd: return '+';
    case kVkSubtract: return '-';
    case kVkDecimal: return '.';
    case kVkDivide: return '/';
    default: break;
    }
    if (virtualKey >= kVkNumpad0 && virtualKey <= kVkNumpad0 + 9) return '0' + (virtualKey - kVkNumpad0);
    // Letter keys give their capital, other keys the plain character: 'Q' gives 'Q', 0xBA gives
    // ';'.
    for (const KeyCap& cap : kKeyCaps)
        if (cap.virtualKey == virtualKey)
            return uint8_t(cap.virtualKey >= 'A' && cap.virtualKey <= 'Z' ? cap.shifted : cap.plain);
    return 0;
}

KeyEvent usKeyPress(uint16_t virtualKey, uint16_t scanCode, uint8_t character, uint32_t modifiers) {
    KeyEvent e;
    e.keyDown = true;
    e.repeatCount = 1;
    e.virtualKey = virtualKey;
    e.scanCode = scanCode;
    e.character = character;
    e.modifiers = modifiers;
    return e;
}

KeyEvent usGreyKeyPress(uint16_t virtualKey, uint16_t scanCode, uint32_t modifiers) {
    return usKeyPress(virtualKey, scanCode, 0, modifiers | kEnhancedKey);
}

// A character with no key still makes an event: key and scan code are 0 and the character is kept.
KeyEvent usCharacterPress(uint8_t character) {
    const UsKey k = usKeyForCharacter(character);
    return usKeyPress(k.virtualKey, k.scanCode, character, k.shifted ? kShift : 0u);
}

}  // namespace platform
