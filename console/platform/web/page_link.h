// The link to a terminal widget in a browser page (or, for the tests, to
// node's standard streams): the same console over a VT screen as on a
// terminal, through the page's JavaScript (page_link.js), which keeps the
// widget, its keys and its size. A wait yields to the page (Asyncify)
// until a key comes, the size changes or the time is up.
//
// There is no terminal driver in a page: with the interrupt keys on, the
// bytes of Ctrl+C and Ctrl+\ (3 and 28) are the notifications they are on
// a terminal, and end the program the same way (status 130 and 131).
#pragma once

#include "console/platform/terminal/terminal_console.h"
#include "console/platform/terminal/terminal_link.h"

namespace platform::web {

using terminal::AltMode;
using terminal::LinkCallbacks;
using terminal::LinkStreams;

class PageLink : public terminal::TerminalLink {
public:
    PageLink();

    LinkStreams streams() override { return streams_; }
    void start(LinkCallbacks callbacks) override;
    Coord size() override;
    void write(const char* bytes, size_t count) override;
    long take(char* bytes, size_t count) override;
    void wait(int milliseconds) override;
    void wake() override {}  // nothing runs beside the program's own thread
    bool enterKeyMode(bool interruptKeys) override;
    bool interruptKeysOn() override { return interruptKeys_; }
    bool setKeyReporting() override;
    void noteAltModeFound(AltMode) override {}
    void noteCursor(bool hidden, bool) override { cursorHidden_ = hidden; }
    void restoreForEnd() override;
    void setNotificationHandler(CtrlHandler handler) override { handler_ = handler; }
    [[noreturn]] void endOnInputClosed() override;
    long writeFile(const void* bytes, size_t count) override;
    long readFile(void* bytes, size_t count) override;
    void writeStandardError(const char* bytes, size_t count) override;
    std::string lastErrorText() override;
    void sleep(uint32_t milliseconds) override;

private:
    // A notification from a key: the handler first, then the end.
    [[noreturn]] void endByNotification(uint32_t ctrlType, int status);
    void followSize();

    LinkStreams streams_;
    LinkCallbacks callbacks_{nullptr, nullptr};
    Coord size_{80, 25};
    bool interruptKeys_ = true;
    bool keyReportingSet_ = false;
    bool cursorHidden_ = false;
    bool restored_ = false;
    CtrlHandler handler_ = nullptr;
};

// The console on the page.
class PageConsole : private PageLink, public terminal::TerminalConsole {
public:
    PageConsole() : PageLink(), TerminalConsole(static_cast<PageLink&>(*this)) {}
};

// The answers file, where the page runs one (it is standard input then).
bool useAsStandardInput(const char* path, std::string& reason);

}  // namespace platform::web
