// The console layer as a whole: its session, its start-up, which sets the
// floating-point control before the check runs, and the settling of its end.
#pragma once

#include <cstdint>

#include "console/session/session.h"

namespace console {

// Runs once, before the check, on the fresh state of a new ConsoleLayer:
// sets the floating-point control (64-bit significand, round to nearest,
// the exception masks as they are); setting it again changes nothing.
void startConsoleLayer();

// Before the run's end is kept (the report and the relazione put in their
// files' places): a notification that has come already (Ctrl+C, Ctrl+\, a
// hang-up, a termination request) ends the program now, as it would have;
// from here on none can.
void settleEnding();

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

// The console layer's session (session/session.h), current while it lives:
// nothing taken, read or set up yet, the input source and the key ring
// empty, and the steps that a notification takes before the program may
// end the output's. The program builds one, and each test its own.
class ConsoleLayer : public Session {
public:
    ConsoleLayer();
};

}  // namespace console
