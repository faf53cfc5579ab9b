// The US keyboard layout: what the keys of a PC keyboard are called by the
// console (virtual-key code and scan code) and which character each gives.
#pragma once

#include <cstdint>

#include "console/platform/platform.h"

namespace platform {

// Virtual-key codes used here.
enum VirtualKey : uint16_t {
    kVkBack = 0x08,
    kVkTab = 0x09,
    kVkClear = 0x0C,
    kVkReturn = 0x0D,
    kVkMenu = 0x12,  // Alt
    kVkEscape = 0x1B,
    kVkSpace = 0x20,
    kVkPrior = 0x21,
    kVkNext = 0x22,
    kVkEnd = 0x23,
    kVkHome = 0x24,
    kVkLeft = 0x25,
    kVkUp = 0x26,
    kVkRight = 0x27,
    kVkDown = 0x28,
    kVkInsert = 0x2D,
    kVkDelete = 0x2E,
    kVkNumpad0 = 0x60,
    kVkMultiply = 0x6A,
    kVkAdd = 0x6B,
    kVkSeparator = 0x6C,
    kVkSubtract = 0x6D,
    kVkDecimal = 0x6E,
    kVkDivide = 0x6F,
    kVkF1 = 0x70,
};

// The key that types an ASCII character 32..126 on a US keyboard.
struct UsKey {
    uint16_t virtualKey;
    uint16_t scanCode;
    bool shifted;
};
UsKey usKeyForCharacter(uint8_t character);
// The scan code of a letter key, for control characters typed with Ctrl.
uint16_t usScanCodeOfLetter(char upperCaseLetter);

// The unshifted character of a virtual key, 0 when it has none.
uint32_t usUnshiftedCharacter(uint32_t virtualKey);

// A key press as a console delivers it; a grey key (outside the numeric
// keypad) carries the enhanced-key flag.
KeyEvent usKeyPress(uint16_t virtualKey, uint16_t scanCode, uint8_t character, uint32_t modifiers = 0);
KeyEvent usGreyKeyPress(uint16_t virtualKey, uint16_t scanCode, uint32_t modifiers = 0);
// The press that types an ASCII character 32..126, with Shift where it
// takes it.
KeyEvent usCharacterPress(uint8_t character);

}  // namespace platform
