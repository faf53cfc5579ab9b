#include "console/platform/terminal/terminal_session.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <string>

#include "console/platform/platform.h"
#include "console/platform/terminal/vt_sequences.h"

namespace platform::terminal {

namespace {

int inputFd = 0;
int outputFd = 1;
LinkCallbacks sessionCallbacks{nullptr, nullptr};
std::atomic<CtrlHandler> notificationHandler{nullptr};

// Read by restoreTerminal, which may run inside a signal handler.
struct termios foundMode;
struct termios keyMode;
volatile sig_atomic_t modeChanged = 0;
volatile sig_atomic_t cursorHidden = 0;
volatile sig_atomic_t cursorMidLine = 0;  // the terminal's cursor, as last sent, is not at a line's start
volatile sig_atomic_t keyReportingSet = 0;
// Mode 1036 as the terminal had it: unknown until it answers the query.
volatile sig_atomic_t altModeFound = int(AltMode::Unknown);
bool altModeAsked = false;

// How the terminal reports keys while the program runs (vt_sequences.h):
// the application keypad and mode 1036, asked for first the first time.
// Mode 1036 is switched off at the end only where the terminal said it had
// it off: one that did not say keeps it on, as most have it.
// One write for both (made before main, never while a signal is handled).
const std::string kKeyReportingOn = std::string(vt::kApplicationKeypad) + vt::kAltModeOn;

// Once the program has begun to put the terminal back for its end, nothing
// takes it back to the editor's mode: a resume that is under way is waited
// for (briefly), a later one does nothing. (Lock-free atomics: the end may
// come from a signal handler.)
std::atomic<bool> ending{false};
std::atomic<bool> resuming{false};

// The terminal's output may be held (Ctrl+S, or nobody reads it): a write
// waits for room at most this long, so that the program can still end.
constexpr int kWriteBoundMs = 100;

void writeAll(const char* bytes, size_t count) {
    while (count > 0) {
        struct pollfd p = {outputFd, POLLOUT, 0};
        if (poll(&p, 1, kWriteBoundMs) <= 0 || !(p.revents & POLLOUT)) return;
        ssize_t n = ::write(outputFd, bytes, count);
        if (n < 0) return;
        bytes += n;
        count -= size_t(n);
    }
}

// Whether the terminal, where the streams are one, has this process's
// group in its foreground (async-signal-safe).
bool inForeground() {
    const pid_t group = getpgrp(), in = tcgetpgrp(inputFd), out = tcgetpgrp(outputFd);
    return (in < 0 || in == group) && (out < 0 || out == group);
}

// The signals the signal thread takes: those the program was not started
// with ignored. A blocked signal is kept even where it is ignored, so an
// ignored one (SIGHUP under nohup, SIGINT for a job of a script) must stay
// out of the set to stay ignored; a terminal that closes then ends the
// program through its reads.
sigset_t notificationSignals() {
    static const sigset_t set = [] {
        sigset_t taken;
        sigemptyset(&taken);
        // SIGTTIN is taken too, and does nothing: a read in the background
        // then fails (EIO) instead of stopping the whole process, which a
        // termination request could then never end (the links wait for
        // the foreground instead).
        for (int sig : {SIGINT, SIGQUIT, SIGHUP, SIGTERM, SIGTSTP, SIGCONT, SIGWINCH, SIGTTIN}) {
            struct sigaction found;
            if (sigaction(sig, nullptr, &found) == 0 && found.sa_handler == SIG_IGN) continue;
            sigaddset(&taken, sig);
        }
        return taken;
    }();
    return set;
}

void unblockInThisThread(int sig) {
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, sig);
    pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
}

[[noreturn]] void dieBySignal(int sig) {
    signal(sig, SIG_DFL);
    unblockInThisThread(sig);
    raise(sig);
    _exit(128 + sig);
}

uint32_t notificationOf(int sig) {
    switch (sig) {
    case SIGINT: return kCtrlC;
    case SIGQUIT: return kCtrlBreak;
    case SIGHUP: return kCtrlClose;
    default: return kCtrlShutdown;
    }
}

// A notification: the program's handler sees it first; then the process
// ends, by the handler's exit status or by the signal's default action.
[[noreturn]] void endByNotification(int sig) {
    CtrlHandler handler = notificationHandler.load();
    bool handled = handler != nullptr && handler(notificationOf(sig));
    removeUnfinishedFile();  // where no handler was there yet to drop the report
    restoreTerminalForEnd();
    // The shell's prompt begins a line of its own, as after Ctrl+C (whose
    // line the shell ends).
    if ((sig == SIGTERM || sig == SIGHUP) && cursorMidLine && inForeground()) writeAll("\r\n", 2);
    if (handled) _exit(128 + sig);
    dieBySignal(sig);
}

bool takeContinue() {
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, SIGCONT);
    struct timespec now = {0, 0};
    return sigtimedwait(&one, nullptr, &now) == SIGCONT;
}

// Continued in the background: the signal thread watches for the
// terminal's foreground, which `fg` may give with no continue (the job
// runs already).
std::atomic<bool> inBackground{false};
constexpr int kForegroundWatchMs = 50;

// `fg`: the editor's mode again, and a redraw by the program's thread. A
// continue into the background (`bg`, `kill -CONT`) leaves the terminal to
// the shell until it is the foreground's again.
void resume() {
    resuming.store(true);
    const bool foreground = inForeground();
    inBackground.store(!ending.load() && !foreground);
    if (!ending.load() && foreground) {
        if (modeChanged) tcsetattr(inputFd, TCSANOW, &keyMode);
        if (keyReportingSet) writeAll(kKeyReportingOn.data(), kKeyReportingOn.size());
        if (sessionCallbacks.resumed) sessionCallbacks.resumed();
    }
    resuming.store(false);
}

// Ctrl+Z: the shell gets its terminal back while the program is stopped,
// and the editor's mode comes back when it goes on, or at once where the
// stop does not happen (a program that is the terminal's own command, as in
// a tmux pane or over ssh, is in an orphaned process group, and the kernel
// drops the stop).
//
// The stop is the terminal's own SIGTSTP, left pending (it is looked at,
// never taken) while the terminal is put back, then let through with its
// default action. A SIGCONT that comes at any moment before drops it, as
// the kernel drops every pending stop, and the program goes on: no continue
// is ever lost behind a stop of the program's own making.
void stopForShell() {
    restoreTerminal();
    cursorHidden = 0;
    // When the shell already has the terminal, putting the mode back stopped
    // the process (SIGTTOU) until fg, and that continue dropped the stop.
    signal(SIGTSTP, SIG_DFL);
    unblockInThisThread(SIGTSTP);  // the stop, if it is still pending
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, SIGTSTP);
    pthread_sigmask(SIG_BLOCK, &one, nullptr);
    takeContinue();
    resume();
}

void onNotification(int sig) {
    if (sig == SIGTTIN) return;
    if (sig == SIGCONT)
        resume();
    else if (sig == SIGWINCH) {
        if (sessionCallbacks.resized) sessionCallbacks.resized();
    } else
        endByNotification(sig);
}

// The notification signals stay blocked in every thread; the signal thread
// takes them from a signalfd(2). A pending SIGTSTP only makes a second one
// readable, and the others are taken first.
int takenSignals = -1;
int pendingStop = -1;
// Held while the signal thread takes a signal and decides whether it ends
// the program, and for good by the program's own end once it is settled:
// so a signal is either the ending or never taken.
std::mutex endingDecided;

bool endsTheProgram(int sig) { return sig == SIGINT || sig == SIGQUIT || sig == SIGHUP || sig == SIGTERM; }

void* receiveSignals(void*) {
    struct pollfd fds[2] = {{takenSignals, POLLIN, 0}, {pendingStop, POLLIN, 0}};
    for (;;) {
        const int ready = poll(fds, 2, inBackground.load() ? kForegroundWatchMs : -1);
        if (ready == 0 && inBackground.load() && inForeground()) resume();
        if (ready <= 0) continue;
        struct signalfd_siginfo info;
        if (fds[0].revents & POLLIN) {
            std::unique_lock<std::mutex> deciding(endingDecided);
            if (::read(takenSignals, &info, sizeof info) != ssize_t(sizeof info)) continue;
            const int sig = int(info.ssi_signo);
            if (!endsTheProgram(sig)) deciding.unlock();
            onNotification(sig);  // an ending one never returns
        } else if (fds[1].revents & POLLIN)
            stopForShell();
    }
    return nullptr;
}

bool startSignalThread() {
    sigset_t taken = notificationSignals(), stop;
    sigdelset(&taken, SIGTSTP);
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    takenSignals = signalfd(-1, &taken, SFD_CLOEXEC);
    pendingStop = signalfd(-1, &stop, SFD_CLOEXEC);
    pthread_t thread;
    if (takenSignals < 0 || pendingStop < 0 || pthread_create(&thread, nullptr, receiveSignals, nullptr) != 0)
        return false;
    pthread_detach(thread);
    return true;
}

// Every other signal whose default action ends the process: crashes
// (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGSYS, SIGTRAP), signals of
// the writing thread (SIGPIPE, SIGXFSZ) and the rest (timers, SIGUSR1,
// SIGUSR2, SIGXCPU, SIGIO, SIGPWR, the real-time signals). The terminal is
// put back, an unfinished report removed, and the signal ends the process
// as it would have.
void onFatalSignal(int sig) {
    if (holdSignalForWrite(sig, onFatalSignal)) return;
    removeUnfinishedFile();
    restoreTerminalForEnd();
    raise(sig);  // the handler was reset to the default on entry
}

void catchFatalSignals() {
    struct sigaction fatal = {};
    fatal.sa_handler = onFatalSignal;
    fatal.sa_flags = SA_RESETHAND | SA_NODEFER;
    sigemptyset(&fatal.sa_mask);
    auto catchOne = [&](int sig) {
        struct sigaction found;
        // A signal ignored from the start stays ignored (nohup, a SIGPIPE
        // that the caller wants reported as a failed write).
        if (sigaction(sig, nullptr, &found) == 0 && found.sa_handler != SIG_IGN) sigaction(sig, &fatal, nullptr);
    };
    for (int sig : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGSYS, SIGTRAP, SIGPIPE, SIGXFSZ, SIGALRM, SIGVTALRM,
                    SIGPROF, SIGUSR1, SIGUSR2, SIGXCPU})
        catchOne(sig);
#ifdef __linux__  // signals whose default ends the process on Linux only
    for (int sig : {SIGIO, SIGPWR, SIGSTKFLT}) catchOne(sig);
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) catchOne(sig);
#endif
}

}  // namespace

void startSession(int inFd, int outFd, LinkCallbacks callbacks) {
    inputFd = inFd;
    outputFd = outFd;
    sessionCallbacks = callbacks;
    // A new session has hidden nothing and left no line open yet.
    altModeAsked = false;
    altModeFound = int(AltMode::Unknown);
    cursorHidden = 0;
    cursorMidLine = 0;
    sigset_t set = notificationSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    // Without the thread the signals keep their default actions.
    if (!startSignalThread()) pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    catchFatalSignals();
}

bool enterKeyMode(bool interruptKeys) {
    if (!isatty(inputFd)) return false;
    if (!modeChanged && tcgetattr(inputFd, &foundMode) != 0) return false;
    struct termios mode = foundMode;
    mode.c_lflag &= tcflag_t(~(ICANON | ECHO | ECHONL | IEXTEN));
    if (interruptKeys)
        mode.c_lflag |= ISIG;
    else
        mode.c_lflag &= tcflag_t(~ISIG);
    mode.c_iflag &= tcflag_t(~(ICRNL | INLCR | IGNCR));
    mode.c_cc[VMIN] = 0;
    mode.c_cc[VTIME] = 0;
    if (tcsetattr(inputFd, TCSANOW, &mode) != 0) return false;
    keyMode = mode;
    modeChanged = 1;
    return true;
}

bool interruptKeysOn() { return !modeChanged || (keyMode.c_lflag & ISIG); }

bool setKeyReporting() {
    const bool asking = !altModeAsked;
    if (asking) writeAll(vt::kAltModeQuery, sizeof vt::kAltModeQuery - 1);
    altModeAsked = true;
    writeAll(kKeyReportingOn.data(), kKeyReportingOn.size());
    keyReportingSet = 1;
    return asking;
}

void noteAltModeFound(AltMode mode) { altModeFound = int(mode); }

void noteCursorHidden(bool hidden) { cursorHidden = hidden ? 1 : 0; }

void noteCursorMidLine(bool midLine) { cursorMidLine = midLine ? 1 : 0; }

// The mode first: tcsetattr does not wait for output, which may be held.
// A program that is not in the terminal's foreground leaves it alone: the
// shell has it, put back when the program was stopped, and touching it
// would stop the program again (SIGTTOU), for good.
void restoreTerminal() {
    if (!inForeground()) return;
    if (modeChanged) tcsetattr(inputFd, TCSANOW, &foundMode);
    // "ESC [ ? 25 h" shows the cursor (DECTCEM).
    if (cursorHidden) writeAll(vt::kShowCursor, sizeof vt::kShowCursor - 1);
    if (!keyReportingSet) return;
    writeAll(vt::kNumericKeypad, sizeof vt::kNumericKeypad - 1);
    if (altModeFound == int(AltMode::Off)) writeAll(vt::kAltModeOff, sizeof vt::kAltModeOff - 1);
}

// At the end, what was typed and not taken goes too: the shell would read
// it as a command.
void restoreTerminalForEnd() {
    ending.store(true);
    for (int i = 0; i < 1000 && resuming.load(); ++i) {
        struct timespec pause = {0, 1000000};
        nanosleep(&pause, nullptr);
    }
    if (isatty(inputFd) && inForeground()) tcflush(inputFd, TCIFLUSH);
    restoreTerminal();
}

bool inTheForeground() { return inForeground(); }

void setNotificationHandler(CtrlHandler handler) { notificationHandler.store(handler); }

void settleEnding() {
    if (takenSignals < 0) return;  // no signal thread: the signals end the program by themselves
    endingDecided.lock();         // held to the end: no signal is taken after
    sigset_t pending, taken = notificationSignals();
    sigpending(&pending);
    for (int sig : {SIGINT, SIGQUIT, SIGHUP, SIGTERM})
        if (sigismember(&taken, sig) && sigismember(&pending, sig)) endByNotification(sig);
}

void endOnInputClosed() {
    CtrlHandler handler = notificationHandler.load();
    if (handler != nullptr) handler(kCtrlClose);
    std::exit(128 + SIGHUP);
}

}  // namespace platform::terminal
