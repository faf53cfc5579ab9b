#include "console/keys/lifecycle.h"

#include "console/input/input_source.h"
#include "console/keys/key_source.h"
#include "console/output/plain_output.h"
#include "console/output/print.h"
#include "console/output/view.h"

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

namespace console {

namespace {

// The standard handles, and what each is: that does not change during the
// run, and asking the console again costs a call to it at every request.
struct Handles {
    bool taken = false;
    platform::Handle input = platform::Handle::None;
    platform::Handle output = platform::Handle::None;
    bool inputIsConsole = false;
    bool outputIsConsole = false;
};
Handles handles;

void takeHandles() {
    if (handles.taken) return;
    platform::Console& con = platform::console();
    handles.input = con.getStdHandle(platform::StdHandle::Input);
    handles.output = con.getStdHandle(platform::StdHandle::Output);
    uint32_t mode = 0;
    handles.inputIsConsole = handles.input != platform::Handle::None && con.getConsoleMode(handles.input, mode);
    if (handles.inputIsConsole) con.setConsoleMode(handles.input, mode | platform::kProcessedInput);
    uint32_t outputMode = 0;
    handles.outputIsConsole =
        handles.output != platform::Handle::None && con.getConsoleMode(handles.output, outputMode);
    handles.taken = true;
    registerCtrlHandler();
}

}  // namespace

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

void resetConsoleLayer() {
    handles = Handles{};
    resetViewState();
    resetStreamState();
    resetInputSource();
    resetKeySource();
    resetPlainOutput();
}

void startConsoleLayer() {
    static bool started = false;
    if (started) return;
    started = true;
    resetConsoleLayer();
    setFloatingPointControl();
}

platform::Handle consoleInputHandle() {
    takeHandles();
    return handles.input;
}

platform::Handle consoleOutputHandle() {
    takeHandles();
    return handles.output;
}

bool consoleInputIsConsole() {
    takeHandles();
    return handles.inputIsConsole;
}

bool consoleOutputIsConsole() {
    takeHandles();
    return handles.outputIsConsole;
}

}  // namespace console
