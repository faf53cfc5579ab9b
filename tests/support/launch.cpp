/*
 * Starts a program with fork or forkpty, wires its three standard streams in the child, and
 * watches it from the parent until it ends or a time limit passes. Captured and text streams go
 * through scratch files, named before the fork so that both sides know them; the child opens them
 * and the parent reads the captured ones after the end. Terminal output comes in only through
 * `pump`, which adds to `shown`, and both waiting loops call it. A run goes `start`, then any
 * prompts and answers, then `waitForEnd`, and the destructor removes the scratch files.
 */
#include "tests/support/launch.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <iterator>
#include <cstring>
#include <thread>

namespace support {

namespace {

// Seconds on the steady clock, so a change of the system time cannot stretch or cut a time limit.
double now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// A file of the launcher's own, empty.
std::string scratchFile() {
    // mkstemp writes the final name over the X's in place; only the name is kept, as each user
    // opens the file again.
    std::string name = temporaryName("dissabbiatore_launch");
    int fd = mkstemp(name.data());
    if (fd < 0) return "";
    close(fd);
    return name;
}

// An exit with 3 gives 3; an end by SIGKILL, signal 9, gives 137.
int statusOf(int waited) { return WIFEXITED(waited) ? WEXITSTATUS(waited) : 128 + WTERMSIG(waited); }

// In the child: standard stream `fd` as `stream` says; `captured` is the
// launcher's file for a captured or text stream. Closed streams are closed
// after the others are set up, so that no file opened for one takes the
// place of a closed one.
void dupOnto(int opened, int fd) {
    // Where `fd` was free, open may return that very number; closing it then would lose the stream
    // just set up.
    if (opened < 0 || opened == fd) return;
    dup2(opened, fd);
    close(opened);
}

void setUp(int fd, const Stream& stream, const std::string& captured) {
    const int writing = O_WRONLY | O_CREAT | (stream.append ? O_APPEND : O_TRUNC);
    switch (stream.kind) {
    case Stream::Kind::Terminal:
    case Stream::Kind::Closed: break;
    case Stream::Kind::File: dupOnto(open(stream.path.c_str(), fd == 0 ? O_RDONLY : writing, 0600), fd); break;
    case Stream::Kind::Descriptor: dup2(stream.descriptor, fd); break;
    case Stream::Kind::Captured: dupOnto(open(captured.c_str(), fd == 0 ? O_RDONLY : writing, 0600), fd); break;
    case Stream::Kind::Text: dupOnto(open(captured.c_str(), O_RDONLY), fd); break;
    }
}

}  // namespace

std::string fileText(const std::string& path) {
    std::string text;
    int fd = open(path.c_str(), O_RDONLY);
    char buffer[65536];
    // A failed open skips the loop and gives ""; a read error ends it as the end of the file does,
    // with what was read so far.
    for (ssize_t n; fd >= 0 && (n = read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, size_t(n));
    if (fd >= 0) close(fd);
    return text;
}

Process::~Process() {
    if (master >= 0) close(master);
    for (const std::string& file : {outputFile_, errorsFile_, inputFile_})
        if (!file.empty()) ::unlink(file.c_str());
}

bool Process::start(const std::string& program, const Launch& launch) {
    if (launch.output.kind == Stream::Kind::Captured) outputFile_ = scratchFile();
    if (launch.errors.kind == Stream::Kind::Captured) errorsFile_ = scratchFile();
    if (launch.input.kind == Stream::Kind::Text) {
        inputFile_ = scratchFile();
        int fd = open(inputFile_.c_str(), O_WRONLY | O_TRUNC);
        // A write may take only part of the text, so each round goes on from `done`.
        for (size_t done = 0; fd >= 0 && done < launch.input.path.size();) {
            ssize_t n = write(fd, launch.input.path.data() + done, launch.input.path.size() - done);
            if (n <= 0) break;
            done += size_t(n);
        }
        if (fd >= 0) close(fd);
    }
    struct winsize size = launch.size;
    started_ = now();
    pid = launch.terminal ? forkpty(&master, nullptr, nullptr, &size) : fork();
    if (pid == 0) {
        // The index in both arrays is the descriptor number: 0 input, 1 output, 2 errors.
        const Stream* streams[] = {&launch.input, &launch.output, &launch.errors};
        const std::string* files[] = {&inputFile_, &outputFile_, &errorsFile_};
        for (int fd = 0; fd < 3; ++fd) setUp(fd, *streams[fd], *files[fd]);
        for (int fd = 0; fd < 3; ++fd)
            if (streams[fd]->kind == Stream::Kind::Closed) close(fd);
        for (const auto& [name, value] : launch.environment) setenv(name.c_str(), value.c_str(), 1);
        if (launch.inChild) launch.inChild();
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& a : launch.arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        // A name without a slash is looked for on PATH, as a shell would.
        if (program.find('/') == std::string::npos)
            execvp(program.c_str(), argv.data());
        else
            execv(program.c_str(), argv.data());
        // Reached only when exec failed. The parent's `start` has returned true by then, so the
        // failure shows as status 127; _exit skips the exit handlers and stdio buffers copied from
        // the test.
        _exit(127);
    }
    if (pid < 0) return false;
    if (master >= 0) fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    return true;
}

bool Process::pump(int ms) {
    if (master < 0) return false;
    struct pollfd p = {master, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0) return false;
    char bytes[4096];
    ssize_t n = read(master, bytes, sizeof bytes);
    if (n <= 0) return false;
    shown.append(bytes, size_t(n));
    // The search covers all of `shown`, not just the new bytes, so a query split between two reads
    // is still found; `answered_` keeps the reply to one.
    if (!answered_ && shown.find("\x1b[6n") != std::string::npos) {
        answered_ = true;
        (void)!write(master, "\x1b[1;1R", 6);
    }
    return true;
}

bool Process::waitFor(const std::string& text, size_t from, int seconds) {
    const double start = now();
    while (shown.find(text, from) == std::string::npos) {
        if (now() - start > seconds) return false;
        pump(50);
    }
    return true;
}

std::string Process::answerTheWorkedExample(const char* lineEnd, size_t firstStep) {
    static const char* const kSteps[][2] = {
        {"Q[l/s]=? ", "150"},
        {"u[m/s]=? ", "0.3"},
        {"B[m]=? ", "0.5"},
        {"H[m]=? ", "0.5"},
        {"B[m]=? ", "1.3"},
        {"H[m]=? ", "0.7"},
        {"D[mm]? ", "0.45"},
        {"GS[kN/m^3]=? ", "26"},
        {"CONTINUARE", ""},
        {"CONTINUARE", ""},
        {"PREMI INVIO PER USCIRE", ""},
    };
    size_t from = 0;
    for (size_t i = firstStep; i < std::size(kSteps); ++i) {
        const auto& step = kSteps[i];
        if (!waitFor(step[0], from)) return step[0];
        // One past the start of this match, so that a repeated prompt must appear again: with
        // "CONTINUARE" found at 40, the next search starts at 41.
        from = shown.find(step[0], from) + 1;
        std::string keys = std::string(step[1]) + lineEnd;
        if (write(master, keys.data(), keys.size()) != ssize_t(keys.size())) return "(a write to the terminal)";
    }
    return "";
}

Outcome Process::waitForEnd(double seconds) {
    Outcome outcome;
    const double start = now();
    int waited = 0;
    bool ended = false;
    // The child is checked before the clock, so one that has already ended counts as ended even
    // with a limit of 0. Pumping meanwhile keeps a program that writes much from blocking on a
    // full terminal.
    while (!(ended = waitpid(pid, &waited, WNOHANG) == pid) && now() - start < seconds) {
        // A terminal whose program has gone reads as hung up at once.
        if (!pump(10)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (ended) {
        while (pump(50)) {}  // what it wrote last may still wait in the terminal
        outcome.status = statusOf(waited);
    } else {
        // The second waitpid blocks until the killed child is reaped; `status` keeps its -1.
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        outcome.timedOut = true;
    }
    // Once reaped, the number may go to another process, so it is not kept.
    pid = -1;
    outcome.seconds = now() - started_;
    if (!outputFile_.empty()) outcome.output = fileText(outputFile_);
    if (!errorsFile_.empty()) outcome.errors = fileText(errorsFile_);
    outcome.shown = shown;
    return outcome;
}

void Process::hangUp() {
    if (master >= 0) close(master);
    // With -1 here `pump` returns false at once and the destructor does not close the descriptor
    // again.
    master = -1;
}

Outcome run(const std::string& program, const Launch& launch, double seconds) {
    Process process;
    if (!process.start(program, launch)) return {};
    return process.waitForEnd(seconds);
}

std::string temporaryName(const std::string& prefix) {
    const char* folder = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset.
    return std::string(folder && *folder ? folder : "/tmp") + "/" + prefix + ".XXXXXX";
}

}  // namespace support
