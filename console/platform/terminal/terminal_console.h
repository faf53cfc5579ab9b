// The console on a VT terminal, through a link (terminal_link.h): the
// process's own terminal or a terminal widget in a browser page.
//
// The screen buffer is the visible screen: its size is the terminal's, read
// again after every resize note and at every wait, and the window never
// moves. The console keeps the console cursor itself (it asks the terminal
// for the position once, at the first look) and the cells
// (terminal_screen.h), and whenever the program is about to wait it sends
// what changed on the screen in one write. Cells hold bytes of the console
// code page; no colour or attribute is ever sent. A standard stream that is
// not a terminal is "not a console". A terminal that cannot address the
// cursor (TERM=dumb) is a console without a screen buffer: text goes to it
// as a stream, and its input stays in the terminal's own line mode, read a
// line at a time.
#pragma once

#include <atomic>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "console/platform/platform.h"
#include "console/platform/terminal/key_decoder.h"
#include "console/platform/terminal/terminal_link.h"
#include "console/platform/terminal/terminal_screen.h"

namespace platform::terminal {

class TerminalConsole : public Console {
public:
    explicit TerminalConsole(TerminalLink& link);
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
    // Called from the link, on any thread: the program was continued, the
    // terminal's size changed. Either ends a wait for input.
    void requestRedraw();
    void noteResize();
    // The cells as the program wrote them.
    const TerminalScreen& screen() const { return screen_; }

private:
    TerminalConsole(TerminalLink& link, const LinkStreams& streams);
    void readSize();
    void settleSize(bool now);
    void askCursorPosition();
    void sendChanges();
    void followTerminal();
    bool fillEvents();
    void writeToTerminal(const std::string& bytes);

    TerminalLink& link_;
    bool inputIsTerminal_;
    bool outputIsConsole_;   // standard output is a terminal
    bool lineTerminal_;      // one that cannot address the cursor: no screen buffer, and its own line editing
    // There: what was written since the last line end (the prompt), shown
    // again after Ctrl+Z and fg, when the terminal dropped what was typed;
    // the signal thread reads it.
    std::mutex lineTailLock_;
    std::string lineTail_;
    bool outputIsTerminal_;  // a terminal whose screen is driven as the screen buffer
    bool utf8_;
    bool lineFeedReturns_;  // the driver turns LF into CR LF (the mode is never changed here)

    TerminalScreen screen_;
    Coord sizeSeen_;             // the terminal's size when last read
    int64_t sizeChangedAt_ = 0;  // when it changed (ms, steady clock)
    bool cursorAsked_ = false;
    bool visible_ = true;          // the console cursor's visibility
    bool terminalVisible_ = true;  // what the terminal shows
    std::string out_;
    std::atomic<bool> redrawRequested_{false};
    std::atomic<bool> resizeNoted_{false};

    KeyDecoder decoder_;
    std::deque<KeyEvent> events_;
    std::string typeahead_;  // input bytes read before the decoder was asked
};

}  // namespace platform::terminal
