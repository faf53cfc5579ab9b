// An in-memory console: a screen buffer of character/attribute cells that may
// be taller than its window, a cursor with a size and a visibility, and
// scripted input (key events for the console, bytes for a redirected
// standard input). Either standard stream can be made "not a console", in
// which case output goes to a byte string, as a redirected handle would.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "console/platform/platform.h"
#include "console/platform/reflow.h"

namespace platform {

class MemoryConsole : public Console {
public:
    // A buffer of `width` x `bufferHeight` cells whose window shows the rows
    // 0 .. windowHeight - 1.
    MemoryConsole(int width, int bufferHeight, int windowHeight);

    // --- set-up by tests -------------------------------------------------
    bool inputIsConsole = true;
    bool outputIsConsole = true;
    bool screenInfoFails = false;  // GetConsoleScreenBufferInfo fails
    bool cursorInfoFails = false;  // Get/SetConsoleCursorInfo fail
    uint16_t currentAttribute = 7;

    void queueKey(const KeyEvent& event);
    void queueRecord(const InputRecord& record);
    void queueStdin(const std::string& bytes);
    void clearInput();
    // Called when the program waits and no input is queued; a test uses it
    // to feed the next keys. Without one, a wait on empty input aborts after
    // a long run of idle waits, so that a test never hangs.
    std::function<void(MemoryConsole&)> onIdle;
    // A new size of the buffer and its window: the text is wrapped again at
    // the new width, as a console does, less as many top rows as keep the
    // cursor's row in the buffer.
    void resize(int width, int bufferHeight, int windowHeight);
    // A terminal's new size (the buffer is the window), the same way; the
    // top rows that go leave into the history, when it is kept.
    void resizeAsATerminal(int width, int height);
    void setWindowTop(int top);
    void putText(int x, int y, const std::string& text, uint16_t attribute = 7);

    // --- what tests look at ---------------------------------------------
    int width() const { return width_; }
    int bufferHeight() const { return height_; }
    const CharCell& cell(int x, int y) const;
    std::string rowText(int y) const;  // the row's characters, trailing blanks cut
    std::vector<std::string> windowRows() const;
    Coord cursor() const { return cursor_; }
    bool cursorVisible() const { return cursorInfo_.visible; }
    Rect window() const { return window_; }
    CtrlHandler ctrlHandler() const { return ctrlHandler_; }
    uint32_t inputMode() const { return inputMode_; }

    std::string rawOutput;    // bytes written to a redirected output
    std::string errorOutput;  // bytes written to the standard error stream
    int beeps = 0;
    size_t cellWrites = 0;        // WriteConsoleOutputA calls
    size_t outsideRequests = 0;   // cell writes, fills and scrolls that reach outside the buffer
    long rawWriteLimit = -1;      // when >= 0, each raw write takes at most this many bytes
    int rawWriteFailAfter = -1;   // when >= 0, raw writes fail after that many calls
    size_t rawWrites = 0;         // WriteFile calls
    size_t stdinReadLimit = 0;    // when > 0, each read of the redirected input gives at most this many bytes
    size_t stdinReads = 0;        // ReadFile calls
    bool stdinReadFails = false;  // ReadFile of the redirected input fails
    std::string failureReason = "No space left on device";  // what lastErrorText gives
    bool echoStandardError = false;  // also write standard error to the process's own (death tests)
    // As a terminal's history: the rows that a scroll of the whole buffer
    // moves out of its top, oldest first (rowText of each), when kept.
    bool keepHistory = false;
    std::vector<std::string> history;

    // --- Console ----------------------------------------------------------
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

private:
    bool inside(int x, int y) const;
    void relayout(int width, int height, bool rowsLeavingToHistory);
    static std::string textOf(const std::vector<CharCell>& row);
    // Rows of the whole width that leave the top: to the history, when it is
    // kept, and to the line that has begun to leave.
    void keepRowsLeaving(Rect source, Coord destination);
    // FillConsoleOutput*: `count` cells from `start` in row order, to the end of the buffer.
    bool fillCells(int count, Coord start, const std::function<void(CharCell&)>& set);
    CharCell& at(int x, int y);
    void idle();

    int width_ = 0;
    int height_ = 0;
    std::vector<CharCell> cells_;
    WrapMarks marks_;
    OpenLine<CharCell> open_;  // the line that has begun to leave the top
    Rect window_;
    Coord cursor_;
    CursorInfo cursorInfo_;
    uint32_t inputMode_ = 0x1f7;
    CtrlHandler ctrlHandler_ = nullptr;
    std::deque<InputRecord> input_;
    std::deque<unsigned char> stdin_;
    int idleWaits_ = 0;
};

}  // namespace platform
