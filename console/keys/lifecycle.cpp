#include "console/keys/lifecycle.h"

#include "console/input/input_source.h"
#include "console/keys/key_source.h"
#include "console/output/plain_output.h"
#include "console/output/print.h"
#include "console/output/view.h"

#if defined(__x86_64__) || defined(__i386__)
#include <fpu_control.h>
#include <xmmintrin.h>
#endif

namespace console {

namespace {

struct Handles {
    bool taken = false;
    platform::Handle input = platform::Handle::None;
    platform::Handle output = platform::Handle::None;
};
Handles handles;

void takeHandles() {
    if (handles.taken) return;
    platform::Console& con = platform::console();
    handles.input = con.getStdHandle(platform::StdHandle::Input);
    handles.output = con.getStdHandle(platform::StdHandle::Output);
    uint32_t mode = 0;
    if (handles.input != platform::Handle::None && con.getConsoleMode(handles.input, mode))
        con.setConsoleMode(handles.input, mode | platform::kProcessedInput);
    handles.taken = true;
    registerCtrlHandler();
}

}  // namespace

// Precision control to a 64-bit significand and rounding to nearest, for
// the x87 unit that evaluates long double and for SSE; exception masks stay.
void setFloatingPointControl() {
#if defined(__x86_64__) || defined(__i386__)
    fpu_control_t word;
    _FPU_GETCW(word);
    word = fpu_control_t((word & ~(_FPU_EXTENDED | _FPU_RC_ZERO)) | _FPU_EXTENDED | _FPU_RC_NEAREST);
    _FPU_SETCW(word);
    _mm_setcsr(_mm_getcsr() & ~0x6000u);
#endif
}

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

}  // namespace console
