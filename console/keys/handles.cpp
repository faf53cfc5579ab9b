/*
 * Asks the console once for both standard handles and whether each is a console, then answers from
 * the session's stored copy. The four accessors share the same first-time step, so whichever is
 * called first triggers it.
 */
#include "console/keys/handles.h"

#include "console/keys/key_source.h"
#include "console/session/session.h"

namespace console {

namespace {

// This session's state.
Handles& handles() { return session().handles; }

void takeHandles() {
    if (handles().taken) return;
    platform::Console& con = platform::console();
    handles().input = con.getStdHandle(platform::StdHandle::Input);
    handles().output = con.getStdHandle(platform::StdHandle::Output);
    uint32_t mode = 0;
    // A missing handle counts as no console and is not asked for its mode.
    handles().inputIsConsole = handles().input != platform::Handle::None && con.getConsoleMode(handles().input, mode);
    // Adding the flag to the mode just read keeps its other bits.
    if (handles().inputIsConsole) con.setConsoleMode(handles().input, mode | platform::kProcessedInput);
    uint32_t outputMode = 0;
    handles().outputIsConsole =
        handles().output != platform::Handle::None && con.getConsoleMode(handles().output, outputMode);
    handles().taken = true;
    registerCtrlHandler();
}

}  // namespace

platform::Handle consoleInputHandle() {
    takeHandles();
    return handles().input;
}

platform::Handle consoleOutputHandle() {
    takeHandles();
    return handles().output;
}

bool consoleInputIsConsole() {
    takeHandles();
    return handles().inputIsConsole;
}

bool consoleOutputIsConsole() {
    takeHandles();
    return handles().outputIsConsole;
}

}  // namespace console
