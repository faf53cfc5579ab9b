// What the console over a VT terminal (terminal_console.h) needs of the
// terminal it drives and of the process's standard streams: a small link.
// Two links exist: the process's own terminal (posix_link.h: termios,
// signals, poll(2) and write(2)) and a terminal widget in a browser page
// (web/page_link.h). The cells, the key decoder and every escape sequence
// stay with the console, the same for both.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "console/platform/platform.h"

namespace platform::terminal {

// How the terminal had the Alt key's mode (1036) when it was asked.
enum class AltMode { Unknown, On, Off };

// What the link tells the console, from whatever thread it learns it.
struct LinkCallbacks {
    // The program was stopped and has been continued: redraw the screen.
    void (*resumed)();
    // The terminal's size changed.
    void (*resized)();
};

struct LinkStreams {
    bool inputIsTerminal = false;
    bool outputIsTerminal = false;          // a terminal, even one that cannot move its cursor
    bool cannotAddressTheCursor = false;    // TERM=dumb: it shows a stream of text
    bool utf8 = false;                      // it speaks UTF-8
    bool lineFeedReturns = false;           // its driver sends CR LF for every LF
};

class TerminalLink {
public:
    virtual ~TerminalLink() = default;

    virtual LinkStreams streams() = 0;
    // Starts what tells the console of stops and resizes.
    virtual void start(LinkCallbacks callbacks) = 0;
    // The terminal's size in columns and rows.
    virtual Coord size() = 0;

    // Bytes to the terminal.
    virtual void write(const char* bytes, size_t count) = 0;
    // What the terminal has sent, without waiting: how many bytes, 0 for
    // none yet, -1 once its input has ended.
    virtual long take(char* bytes, size_t count) = 0;
    // Waits until the terminal sends something, wake() is called, or
    // `milliseconds` pass (kWaitUntilInput: no limit).
    virtual void wait(int milliseconds) = 0;
    // Ends a wait; safe from any thread.
    virtual void wake() = 0;

    // The terminal's mode while the program runs: keys as they come without
    // echo, the interrupt keys kept when `interruptKeys`; keys reported as
    // the decoder reads them best (the application keypad, Alt as an ESC
    // prefix, the Alt mode asked for the first time).
    virtual bool enterKeyMode(bool interruptKeys) = 0;
    virtual bool interruptKeysOn() = 0;
    // True where it asked the terminal how it has the Alt mode (1036) now.
    virtual bool setKeyReporting() = 0;
    virtual void noteAltModeFound(AltMode mode) = 0;
    // What the terminal was last sent: the cursor hidden, or not at the
    // start of a line.
    virtual void noteCursor(bool hidden, bool midLine) = 0;
    // Puts the terminal back as it was found, for the end of the program.
    virtual void restoreForEnd() = 0;
    // Where the control notifications go (Ctrl+C, Ctrl+\, a close).
    virtual void setNotificationHandler(CtrlHandler handler) = 0;
    // The terminal's input has ended: the close notification, then the end.
    [[noreturn]] virtual void endOnInputClosed() = 0;

    // The standard streams where they are not the terminal, and standard
    // error: as the console calls WriteFile and ReadFile.
    virtual long writeFile(const void* bytes, size_t count) = 0;
    virtual long readFile(void* bytes, size_t count) = 0;
    virtual void writeStandardError(const char* bytes, size_t count) = 0;
    virtual std::string lastErrorText() = 0;
    virtual void sleep(uint32_t milliseconds) = 0;
};

}  // namespace platform::terminal
