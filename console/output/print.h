// The print layer: texts and numbers in print zones of 14 columns on the
// ConsoleStream, the separators of a PrintMask, and clearing the screen.
#pragma once

#include "console/session/session.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace console {

// PrintMask bits: 1 and 4 end the line, 2 moves to the next print zone,
// 16 has no effect on output.
enum PrintMaskBits : int {
    kEndLine = 1,
    kNextZone = 2,
    kEndLineToo = 4,
    kNoEffect = 16,
};

inline constexpr int kZoneWidth = 14;
inline constexpr uint32_t kClearPrintRegion = 0xFFFF0000u;

// The stream, set up at its first use.
ConsoleStream& consoleStream();

int printText(const char* text, size_t length, int mask);
int printTextZ(const char* text, int mask);
int printSingle(float value, int mask);
// What printSingle prints for `value`: "%.7g", a blank before a value that
// is not negative.
std::string singleText(float value);
int printSeparator(int mask);
void clearScreen(uint32_t mode = kClearPrintRegion);

// A message for the user on the standard error stream, with a line end.
void reportError(const char* text);

// Writes bytes through the stream: the console writer, then the column rule.
void writeThroughStream(const char* bytes, size_t length);

// An item for the report alone, where the console does not show it (the
// prompts and answers of redirected input).
void reportOnly(const char* text, size_t length, int mask);
// The same on the screen alone: what the report has its own way.
void screenOnly(const char* text, size_t length, int mask);

}  // namespace console
