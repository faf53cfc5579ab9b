// The link to the process's own terminal: termios and the signals through
// terminal_session.h, poll(2) and write(2) on its descriptors, a pipe that
// ends a wait. And the console on it, for the process and the tests.
#pragma once

#include <string>

#include "console/platform/terminal/terminal_console.h"
#include "console/platform/terminal/terminal_link.h"

namespace platform::terminal {

// Opens `path` as file descriptor 0; a directory is refused.
bool useAsStandardInput(const char* path, std::string& reason);
// The descriptor the dialogue is shown on: standard output, or, where only
// standard input is a terminal, the process's terminal (/dev/tty), else
// the terminal standard input is (by its name), else standard error when
// that is one. Decided at its first call.
int dialogueOutput();

class PosixLink : public TerminalLink {
public:
    PosixLink(int inputFd, int outputFd);
    ~PosixLink() override;
    PosixLink(const PosixLink&) = delete;
    PosixLink& operator=(const PosixLink&) = delete;

    LinkStreams streams() override { return streams_; }
    void start(LinkCallbacks callbacks) override;
    Coord size() override;
    void write(const char* bytes, size_t count) override;
    long take(char* bytes, size_t count) override;
    void wait(int milliseconds) override;
    void wake() override;
    bool enterKeyMode(bool interruptKeys) override;
    bool interruptKeysOn() override;
    bool setKeyReporting() override;
    void noteAltModeFound(AltMode mode) override;
    void noteCursor(bool hidden, bool midLine) override;
    void restoreForEnd() override;
    void setNotificationHandler(CtrlHandler handler) override;
    [[noreturn]] void endOnInputClosed() override;
    long writeFile(const void* bytes, size_t count) override;
    long readFile(void* bytes, size_t count) override;
    void writeStandardError(const char* bytes, size_t count) override;
    std::string lastErrorText() override;
    void sleep(uint32_t milliseconds) override;

private:
    int inFd_;
    int outFd_;
    LinkStreams streams_;
    int wakeRead_ = -1;  // a pipe that the signal thread writes to end a wait
    int wakeWrite_ = -1;
};

// The console on a terminal's descriptors.
class PosixTerminalConsole : private PosixLink, public TerminalConsole {
public:
    PosixTerminalConsole(int inputFd, int outputFd)
        : PosixLink(inputFd, outputFd), TerminalConsole(static_cast<PosixLink&>(*this)) {}
};

}  // namespace platform::terminal
