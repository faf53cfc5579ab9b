// A key press as the key source hands it on: its KeyCode, as the key tables
// give it (a character's byte, 0..255; an extended key's byte × 256 + 255),
// named where the program acts on it.
#pragma once

#include <cstdint>
#include <string>

namespace console {

using KeyCode = int32_t;

// The code of extended byte b.
constexpr KeyCode extendedKey(int b) { return b * 256 + 255; }

enum class Key : KeyCode {
    Backspace = 8,
    Tab = 9,
    LineFeed = 10,
    Enter = 13,
    Escape = 27,
    Home = extendedKey(71),
    Up = extendedKey(72),
    Left = extendedKey(75),
    Right = extendedKey(77),
    End = extendedKey(79),
    Down = extendedKey(80),
    Delete = extendedKey(83),
    AltF4 = extendedKey(107),  // queued for close, log-off, shut-down
};

constexpr KeyCode codeOf(Key key) { return KeyCode(key); }
constexpr Key keyOf(KeyCode code) { return Key(code); }
// A character key: the byte it stands for.
constexpr bool isCharacter(Key key) { return codeOf(key) >= 0 && codeOf(key) <= 255; }

// The key that a key text names (one byte: that character; 255 and an
// extended byte: that extended key); none for an empty text.
inline bool keyFromText(const std::string& text, Key& key) {
    if (text.empty()) return false;
    key = keyOf(text.size() == 2 ? extendedKey(uint8_t(text[1])) : KeyCode(uint8_t(text[0])));
    return true;
}

}  // namespace console
