// The console's single-byte code page (CP850, the Western-European console
// code page) for a UTF-8 terminal: one byte is always one cell.
#pragma once

#include <cstdint>
#include <string>

namespace platform::terminal {

// The character that shows byte b in a cell; bytes 0..31 and 127 show the
// console's glyphs for them, so that no control byte reaches the terminal.
uint32_t glyphOfByte(uint8_t b);
// The byte that a typed character stands for, or -1 when the code page
// has none.
int byteOfCharacter(uint32_t codePoint);

void appendUtf8(std::string& out, uint32_t codePoint);

// Whether a locale name names the UTF-8 character set ("it_IT.UTF-8",
// "C.utf8", "en_US.UTF-8@euro").
bool localeNameIsUtf8(const char* name);
// Whether the terminal speaks UTF-8, as the locale of the environment says
// (LC_ALL, LC_CTYPE, LANG): its character set, or, where that locale cannot
// be loaded (it is not installed here, as often on a machine reached through
// ssh or a terminal multiplexer), its name. Otherwise every byte that the
// terminal sends is one character.
bool localeIsUtf8();

}  // namespace platform::terminal
