// The console on a VT terminal.
//
// The screen buffer is the visible screen: its size is the terminal's, read
// again after every SIGWINCH and at every wait, and the window never moves. The backend keeps the
// console cursor itself (it asks the terminal for the position once, at the
// first look) and the cells (terminal_screen.h), and whenever the program
// is about to wait it sends what changed on the screen with one write(2).
// Cells hold bytes of the console code page; no colour or attribute is ever
// sent. A standard stream that is not a terminal is "not a console". A
// terminal that cannot address the cursor (TERM=dumb) is a console without
// a screen buffer: text goes to it as a stream, and its input stays in the
// terminal's own line mode, read a line at a time.
#pragma once

#include <atomic>
#include <deque>
#include <string>
#include <vector>

#include "console/platform/platform.h"
#include "console/platform/terminal/key_decoder.h"
#include "console/platform/terminal/terminal_screen.h"

namespace platform::terminal {

// Opens `path` as file descriptor 0; a directory is refused.
bool useAsStandardInput(const char* path, std::string& reason);
// The descriptor the dialogue is shown on: standard output, or, where only
// standard input is a terminal, the process's terminal (/dev/tty) or else
// standard error when that is one. Decided at its first call.
int dialogueOutput();

class TerminalConsole : public Console {
public:
    TerminalConsole(int inputFd, int outputFd);
    ~TerminalConsole() override;

    Handle getStdHandle(StdHandle which) override;
    bool getConsoleMode(Handle handle, uint32_t& mode) override;
    bool setConsoleMode(Handle handle, uint32_t mode) override;
    bool getScreenBufferInfo(ScreenBufferInfo& info) override;
    bool writeOutput(const CharCell* cells, int count, Coord at) override;
    bool scrollBuffer(Rect source, Coord destination, CharCell fill) override;
    bool fillAttribute(uint16_t attribute, int count, Coord start) override;
    bool fillCharacter(uint8_t character, int count, Coord start) override;
    bool setCursorPosition(Coord at) override;
    bool getCursorInfo(CursorInfo& info) override;
    bool setCursorInfo(const CursorInfo& info) override;
    bool setWindowInfo(Rect window) override;
    int peekInput(InputRecord& record) override;
    int readInput(InputRecord& record) override;
    void waitForInput(int milliseconds) override;
    bool setCtrlHandler(CtrlHandler handler, bool add) override;
    uint32_t mapVirtualKeyToChar(uint32_t virtualKey) override;
    long writeFile(const void* bytes, size_t count) override;
    long readFile(void* bytes, size_t count) override;
    void writeStandardError(const char* bytes, size_t count) override;
    std::string lastErrorText() override;
    void beep(uint32_t frequency, uint32_t milliseconds) override;
    void sleep(uint32_t milliseconds) override;

    // Writes what is gathered; at exit also puts the terminal back.
    void flush();
    void shutdown();
    // Called from the signal thread: the program was continued, the
    // terminal's size changed. Either ends a wait for input.
    void requestRedraw();
    void noteResize();
    // The cells as the program wrote them.
    const TerminalScreen& screen() const { return screen_; }

private:
    void readSize();
    void askCursorPosition();
    void sendChanges();
    void followTerminal();
    bool fillEvents();
    void writeToTerminal(const std::string& bytes);
    void wake();

    int inFd_;
    int outFd_;
    bool inputIsTerminal_;
    bool outputIsConsole_;   // standard output is a terminal
    bool lineTerminal_;      // one that cannot address the cursor: no screen buffer, and its own line editing
    bool outputIsTerminal_;  // a terminal whose screen is driven as the screen buffer
    bool utf8_;
    bool lineFeedReturns_;  // the driver turns LF into CR LF (the mode is never changed here)

    TerminalScreen screen_;
    bool cursorAsked_ = false;
    bool visible_ = true;          // the console cursor's visibility
    bool terminalVisible_ = true;  // what the terminal shows
    std::string out_;
    std::atomic<bool> redrawRequested_{false};
    std::atomic<bool> resizeNoted_{false};
    int wakeRead_ = -1;  // a pipe that the signal thread writes to end a wait
    int wakeWrite_ = -1;

    KeyDecoder decoder_;
    std::deque<KeyEvent> events_;
    std::string typeahead_;  // input bytes read before the decoder was asked
};

}  // namespace platform::terminal
