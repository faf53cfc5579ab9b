// The console layer's start-up and its standard handles.
#pragma once

#include <cstdint>

#include "console/platform/platform.h"

namespace console {

// Runs once, before the check: empties the console layer's state and sets
// the floating-point control (64-bit significand, round to nearest, the
// exception masks as they are). A second call does nothing.
void startConsoleLayer();

// The floating-point control that startConsoleLayer sets: a 64-bit
// significand and rounding to nearest, the exception masks as they are.
void setFloatingPointControl();

#if defined(__x86_64__) || defined(__i386__)
// The x87 control word: exception masks in bits 0..5, precision in bits 8
// and 9, rounding in bits 10 and 11.
inline constexpr uint16_t kX87ExceptionMasks = 0x003F;
inline constexpr uint16_t kX87PrecisionMask = 0x0300;
inline constexpr uint16_t kX87Precision64 = 0x0300;
inline constexpr uint16_t kX87RoundingMask = 0x0C00;
inline constexpr uint16_t kX87RoundToNearest = 0x0000;
inline constexpr uint16_t kX87ZeroDivideMask = 0x0004;
uint16_t x87ControlWord();
void setX87ControlWord(uint16_t word);
#endif

// Empties every state of the console layer: no handles taken, the view not
// read, the stream not set up, the input source and the key ring empty.
// startConsoleLayer does this once; tests do it before each case.
void resetConsoleLayer();

// The standard handles, taken together at the first call of either. When
// standard input is a console, taking them switches on processed input;
// taking them also registers the console control handler.
platform::Handle consoleInputHandle();
platform::Handle consoleOutputHandle();
// Whether each is a console, as the console said when they were taken.
bool consoleInputIsConsole();
bool consoleOutputIsConsole();

}  // namespace console
