// The terminal's own state while the program runs: its mode (termios) and
// the signals that must leave it as it was found.
//
// Everything the program changes in the terminal is recorded here, so that
// every way out puts it back: a normal exit, Ctrl+C, Ctrl+\, a hang-up or a
// termination request, a crash signal, and Ctrl+Z (until `fg`).
#pragma once

#include <cstdint>

#include "console/platform/platform.h"
#include "console/platform/terminal/terminal_link.h"

namespace platform::terminal {

// Blocks the notification signals in the calling thread (before any other
// thread exists) and starts the thread that receives them; installs the
// handlers for crash signals.
void startSession(int inputFd, int outputFd, LinkCallbacks callbacks);

// The mode the line editor needs on the input terminal: bytes as they come,
// no echo, the interrupt keys kept when `interruptKeys`. The first call
// saves the mode to restore.
bool enterKeyMode(bool interruptKeys);
bool interruptKeysOn();
// Asks the terminal to report keys as the key decoder reads them best (the
// application keypad, Alt as an ESC prefix), until the terminal is restored;
// the first time, it first asks how the terminal has the Alt mode (1036).
bool setKeyReporting();
// The terminal's answer: the Alt mode as it was found, to be put back.
void noteAltModeFound(AltMode mode);
void noteCursorHidden(bool hidden);
// Where the terminal's cursor was left: not at the start of a line.
void noteCursorMidLine(bool midLine);

// Puts the terminal back as it was found. Safe inside a signal handler.
void restoreTerminal();
// The same for the end of the program: from then on nothing takes the
// terminal back to the editor's mode.
void restoreTerminalForEnd();

// The console control handler that the notifications go to.
void setNotificationHandler(CtrlHandler handler);
// Whether the process's group has the terminal's foreground (true where
// the streams are no terminal).
bool inTheForeground();
// The program ends by itself: a notification signal taken or pending ends it
// instead, and none is taken after (platform.h).
void settleEnding();
// The terminal's input has ended: the close notification, then the end of
// the process.
[[noreturn]] void endOnInputClosed();

}  // namespace platform::terminal
