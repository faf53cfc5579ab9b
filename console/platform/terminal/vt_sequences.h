// The escape sequences that set how a VT terminal reports keys and shows
// the cursor, and put them back: one text for every link.
#pragma once

namespace platform::terminal::vt {

// "ESC =" (DECKPAM): the application keypad, in which keypad keys send
// sequences of their own (so that Alt with keypad digits can be told from
// the digit keys); "ESC >" (DECKPNM): the numeric keypad again.
inline constexpr char kApplicationKeypad[] = "\x1b=";
inline constexpr char kNumericKeypad[] = "\x1b>";
// xterm's metaSendsEscape, mode 1036: Alt with a key as ESC and the key,
// instead of the key's character with its eighth bit set. "CSI ? 1036 $ p"
// (DECRQM) asks how the terminal has it; "h" sets it, "l" resets it.
inline constexpr char kAltModeQuery[] = "\x1b[?1036$p";
inline constexpr char kAltModeOn[] = "\x1b[?1036h";
inline constexpr char kAltModeOff[] = "\x1b[?1036l";
// "ESC [ ? 25 h" shows the cursor (DECTCEM).
inline constexpr char kShowCursor[] = "\x1b[?25h";

}  // namespace platform::terminal::vt
