#include "console/platform/terminal/posix_link.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "console/platform/terminal/code_page.h"
#include "console/platform/terminal/terminal_session.h"

namespace platform::terminal {

namespace {

// Writes all of `bytes`, as far as the file takes them.
void writeAll(int fd, const char* bytes, size_t count) {
    while (count > 0) {
        ssize_t n = ::write(fd, bytes, count);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        bytes += n;
        count -= size_t(n);
    }
}

// OPOST with ONLCR: the terminal's driver sends CR LF for every LF.
bool outputAddsCarriageReturn(int fd) {
    struct termios mode;
    return tcgetattr(fd, &mode) == 0 && (mode.c_oflag & OPOST) && (mode.c_oflag & ONLCR);
}

// TERM=dumb (Emacs shell buffers, some IDE consoles): a terminal that
// cannot move its cursor and shows a stream of text.
bool cannotAddressTheCursor() {
    const char* term = std::getenv("TERM");
    return term != nullptr && std::strcmp(term, "dumb") == 0;
}

// In the background the terminal's input is the shell's: a read fails
// there (EIO), and means nothing more than that.
bool readInTheBackground(int fd) { return errno == EIO && isatty(fd) == 1 && !inTheForeground(); }

}  // namespace

PosixLink::PosixLink(int inputFd, int outputFd) : inFd_(inputFd), outFd_(outputFd) {
    streams_.inputIsTerminal = isatty(inputFd) == 1;
    streams_.outputIsTerminal = isatty(outputFd) == 1;
    streams_.cannotAddressTheCursor = cannotAddressTheCursor();
    streams_.utf8 = localeIsUtf8();
    streams_.lineFeedReturns = outputAddsCarriageReturn(outputFd);
    int wakePipe[2];
    if (pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) == 0) {
        wakeRead_ = wakePipe[0];
        wakeWrite_ = wakePipe[1];
    }
}

PosixLink::~PosixLink() {
    if (wakeRead_ >= 0) {
        close(wakeRead_);
        close(wakeWrite_);
    }
}

void PosixLink::start(LinkCallbacks callbacks) { startSession(inFd_, outFd_, callbacks); }

// The terminal's size, 80 x 25 where it cannot be read.
Coord PosixLink::size() {
    struct winsize size = {};
    if (ioctl(outFd_, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0)
        return Coord{int16_t(std::min<int>(size.ws_col, 32767)), int16_t(std::min<int>(size.ws_row, 32767))};
    return Coord{80, 25};
}

void PosixLink::write(const char* bytes, size_t count) { writeAll(outFd_, bytes, count); }

long PosixLink::take(char* bytes, size_t count) {
    struct pollfd p = {inFd_, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0) return 0;
    ssize_t n = (p.revents & POLLIN) ? ::read(inFd_, bytes, count) : 0;
    if (n > 0) return long(n);
    if (n < 0 && readInTheBackground(inFd_)) return 0;
    return n == 0 || (errno != EAGAIN && errno != EINTR) ? -1 : 0;
}

// In the background the input is not waited for (it is the shell's, and
// would wake the wait at once): only the time and a wake.
void PosixLink::wait(int milliseconds) {
    const bool input = isatty(inFd_) != 1 || inTheForeground();
    struct pollfd p[2] = {{input ? inFd_ : -1, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
    if (poll(p, wakeRead_ >= 0 ? 2 : 1, milliseconds) > 0 && (p[1].revents & POLLIN)) {
        char drained[64];
        while (::read(wakeRead_, drained, sizeof drained) > 0) {}
    }
}

void PosixLink::wake() {
    if (wakeWrite_ >= 0) (void)!::write(wakeWrite_, "", 1);
}

bool PosixLink::enterKeyMode(bool interruptKeys) { return terminal::enterKeyMode(interruptKeys); }
bool PosixLink::interruptKeysOn() { return terminal::interruptKeysOn(); }
bool PosixLink::setKeyReporting() { return terminal::setKeyReporting(); }
void PosixLink::noteAltModeFound(AltMode mode) { terminal::noteAltModeFound(mode); }

void PosixLink::noteCursor(bool hidden, bool midLine) {
    noteCursorHidden(hidden);
    noteCursorMidLine(midLine);
}

void PosixLink::restoreForEnd() { restoreTerminalForEnd(); }
void PosixLink::setNotificationHandler(CtrlHandler handler) { terminal::setNotificationHandler(handler); }
void PosixLink::endOnInputClosed() { terminal::endOnInputClosed(); }

long PosixLink::writeFile(const void* bytes, size_t count) {
    // The stream a terminal shows as text (TERM=dumb): where its cursor is,
    // for the line an end by a signal ends.
    if (streams_.outputIsTerminal && count > 0) noteCursorMidLine(static_cast<const char*>(bytes)[count - 1] != '\n');
    for (;;) {
        ssize_t n = ::write(outFd_, bytes, count);
        if (n < 0 && errno == EINTR) continue;
        if (n == 0 && count > 0) errno = EIO;  // a write that takes nothing fails, with a reason
        return long(n);
    }
}

long PosixLink::readFile(void* bytes, size_t count) {
    for (;;) {
        ssize_t n = ::read(inFd_, bytes, count);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && readInTheBackground(inFd_)) {  // until the terminal is the program's again
            sleep(50);
            continue;
        }
        return long(n);
    }
}

void PosixLink::writeStandardError(const char* bytes, size_t count) { writeAll(2, bytes, count); }

std::string PosixLink::lastErrorText() { return std::strerror(errno); }

void PosixLink::sleep(uint32_t milliseconds) {
    struct timespec pause = {time_t(milliseconds / 1000), long(milliseconds % 1000) * 1000000L};
    while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {}
}

// Where the process has no controlling terminal (setsid, a daemon's
// child), /dev/tty cannot be opened: the terminal that standard input is,
// by its name, takes its place.
int dialogueOutput() {
    static const int fd = [] {
        if (isatty(1) == 1 || isatty(0) != 1) return 1;
        int terminal = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (terminal >= 0) return terminal;
        const char* name = ttyname(0);
        if (name != nullptr) terminal = ::open(name, O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (terminal >= 0) return terminal;
        return isatty(2) == 1 ? 2 : 1;
    }();
    return fd;
}

bool useAsStandardInput(const char* path, std::string& reason) {
    int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    struct stat file;
    if (fd >= 0 && fstat(fd, &file) == 0 && S_ISDIR(file.st_mode)) {
        close(fd);
        fd = -1;
        errno = EISDIR;
    }
    if (fd < 0 || (fd != 0 && dup2(fd, 0) < 0)) {
        reason = std::strerror(errno);
        if (fd > 0) close(fd);
        return false;
    }
    if (fd != 0) close(fd);
    return true;
}

}  // namespace platform::terminal
