#include "console/console_layer.h"

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

#include "console/input/input_source.h"
#include "console/keys/handles.h"
#include "console/keys/key_source.h"
#include "console/output/plain_output.h"
#include "console/output/print.h"
#include "console/output/report.h"
#include "console/output/view.h"

namespace console {

namespace {

// What a console notification does first, since it may end the program:
// what the plain output has gathered goes out, and the report of a run
// that does not end is dropped.
void outputsLastSteps() {
    flushPlainBeforeEnd();
    flushRecord();
    abandonReport();
}

}  // namespace

void settleEnding() { platform::settleEnding(); }

// Precision control to a 64-bit significand and rounding to nearest, for
// the x87 unit that evaluates long double and for SSE; exception masks stay.
// (On Windows the C runtime's _controlfp does not reach the x87's precision
// on x86-64, and a thread that the system makes starts at 53 bits: the
// control word is set here directly, and only this thread computes.)
void setFloatingPointControl() {
#if defined(__x86_64__) || defined(__i386__)
    setX87ControlWord(
        uint16_t((x87ControlWord() & ~(kX87PrecisionMask | kX87RoundingMask)) | kX87Precision64 | kX87RoundToNearest));
    _mm_setcsr(_mm_getcsr() & ~0x6000u);  // SSE: rounding to nearest
#endif
}

#if defined(__x86_64__) || defined(__i386__)
uint16_t x87ControlWord() {
    uint16_t word;
    __asm__ volatile("fnstcw %0" : "=m"(word));
    return word;
}

void setX87ControlWord(uint16_t word) { __asm__ volatile("fldcw %0" : : "m"(word)); }
#endif

ConsoleLayer::ConsoleLayer() { setEndingSteps(outputsLastSteps); }

void startConsoleLayer() { setFloatingPointControl(); }

}  // namespace console
