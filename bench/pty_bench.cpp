// Measures the program on a pseudo-terminal of 80 x 25, as a user at a
// terminal would meet it. Reports figures; it asserts nothing.
//   pty_bench PROGRAM output    the worked-example dialogue: bytes written to
//                               the terminal, the printable ones among them,
//                               write(2) calls (counted with strace)
//   pty_bench PROGRAM latency   key-to-echo latency, median and 99th percentile
//   pty_bench PROGRAM idle      CPU used while waiting at a prompt for 10 s,
//                               from the run times of all its threads
//   pty_bench PROGRAM paste     time to take a paste of 100 000 characters
//   pty_bench PROGRAM stream    a redirected run of 50 000 refused sections
//                               against plain_printer (built beside this
//                               benchmark): time, ratio, write(2) calls
//   pty_bench PROGRAM stream PRINTER  the same against another printer (a
//                                  Windows build's, run under Wine)
//   pty_bench PROGRAM long-answer  40 000 and 100 000 random editing keys
//                               sent at once as one answer: time until the
//                               next prompt, bytes written to the terminal
// With PTY_BENCH_KEEP=FILE, `output` also keeps the terminal's bytes in FILE.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/launch.h"

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The program on a pseudo-terminal, started by the tests' launcher; what
// it wrote is kept here, where a measure may drop what it has looked at.
struct Terminal : support::Process {
    std::string output;   // what the program wrote (a caller may drop what it has looked at)
    size_t received = 0;  // every byte the program wrote, counted as it is read

    // Reads what is there (waiting up to `ms`); answers a cursor-position
    // query as a terminal would.
    bool pump(int ms) {
        struct pollfd p = {master, POLLIN, 0};
        if (poll(&p, 1, ms) <= 0) return false;
        char bytes[65536];
        ssize_t n = read(master, bytes, sizeof bytes);
        if (n <= 0) return false;
        size_t before = output.size();
        output.append(bytes, size_t(n));
        received += size_t(n);
        if (output.find("\x1b[6n", before > 3 ? before - 3 : 0) != std::string::npos) send("\x1b[1;1R");
        return true;
    }
    bool waitFor(const std::string& text, size_t from, int timeoutMs = 5000) {
        auto start = Clock::now();
        while (output.find(text, from) == std::string::npos) {
            if (msSince(start) > timeoutMs) return false;
            pump(10);
        }
        return true;
    }
    void send(const std::string& bytes) {
        size_t done = 0;
        while (done < bytes.size()) {
            ssize_t n = write(master, bytes.data() + done, bytes.size() - done);
            if (n > 0)
                done += size_t(n);
            else
                pump(1);
        }
    }
};

// Starts `command` (a program and its arguments) on `t`.
void launch(Terminal& t, const std::vector<std::string>& command) {
    support::Launch on;
    on.terminal = true;
    on.arguments.assign(command.begin() + 1, command.end());
    on.environment = {{"LANG", "C.UTF-8"}};
    t.start(command[0], on);
}

int finish(Terminal& t) {
    for (int i = 0; i < 200; ++i) {
        int status;
        if (waitpid(t.pid, &status, WNOHANG) == t.pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        t.pump(10);
    }
    kill(t.pid, SIGKILL);
    waitpid(t.pid, nullptr, 0);
    return -1;
}

// Bytes that put a character on the screen: not part of an escape sequence,
// not a control character.
size_t printableBytes(const std::string& s) {
    size_t count = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        unsigned char c = s[i];
        if (c == 0x1b) {
            if (i + 1 < s.size() && s[i + 1] == '[') {
                i += 2;
                while (i < s.size() && !(s[i] >= 0x40 && s[i] <= 0x7e)) ++i;
            } else {
                ++i;
            }
        } else if (c >= 0x20 && c != 0x7f) {
            ++count;
        }
    }
    return count;
}

const char* const kAnswers[] = {"150", "0.3", "0.5", "0.5", "1.3", "0.7", "0.45", "26", "", "", ""};
const char* const kPrompts[] = {"Q[l/s]=? ",
                                "u[m/s]=? ",
                                "B[m]=? ",
                                "H[m]=? ",
                                "B[m]=? ",
                                "H[m]=? ",
                                "D[mm]? ",
                                "GS[kN/m^3]=? ",
                                "PREMI INVIO PER CONTINUARE",
                                "PREMI INVIO PER CONTINUARE",
                                "PREMI INVIO PER USCIRE"};

void typeDialogue(Terminal& t) {
    size_t from = 0;
    for (size_t i = 0; i < sizeof kAnswers / sizeof *kAnswers; ++i) {
        if (!t.waitFor(kPrompts[i], from)) {
            std::printf("no prompt %s\n", kPrompts[i]);
            return;
        }
        from = t.output.find(kPrompts[i], from) + 1;
        for (const char* c = kAnswers[i]; *c; ++c) {
            size_t before = t.output.size();
            t.send(std::string(1, *c));
            t.waitFor(std::string(1, *c), before);
        }
        t.send("\r");
    }
}

int outputFigures(const std::string& program) {
    std::string trace = "/tmp/pty_bench_trace." + std::to_string(getpid());
    bool strace = system("command -v strace >/dev/null 2>&1") == 0;
    std::vector<std::string> command = {program};
    if (strace) command = {"strace", "-qq", "-e", "trace=write", "-e", "signal=none", "-o", trace, program};
    Terminal t;
    launch(t, command);
    typeDialogue(t);
    int status = finish(t);
    if (const char* keep = std::getenv("PTY_BENCH_KEEP")) std::ofstream(keep, std::ios::binary) << t.output;
    size_t printable = printableBytes(t.output);
    std::printf("exit status %d\n", status);
    std::printf("bytes written to the terminal: %zu\n", t.output.size());
    std::printf("printable bytes among them: %zu\n", printable);
    std::printf("ratio: %.3f (target <= 1.25)\n", double(t.output.size()) / double(printable));
    if (strace) {
        std::ifstream in(trace);
        long writes = 0;
        for (std::string line; std::getline(in, line);)
            if (line.rfind("write(1,", 0) == 0) ++writes;
        std::printf("write(2) calls to the terminal: %ld\n", writes);
        std::remove(trace.c_str());
    }
    return status == 0 ? 0 : 1;
}

int latencyFigures(const std::string& program) {
    Terminal t;
    launch(t, {program});
    if (!t.waitFor("Q[l/s]=? ", 0)) return 1;
    std::vector<double> samples;
    for (int i = 0; i < 2000; ++i) {
        size_t before = t.output.size();
        auto start = Clock::now();
        t.send(i % 2 == 0 ? "7" : "\x7f");
        while (t.output.size() == before) t.pump(100);
        samples.push_back(msSince(start));
    }
    std::sort(samples.begin(), samples.end());
    std::printf(
        "key-to-echo latency over %zu keys: median %.3f ms, 99th percentile %.3f ms (target median <= 0.1 ms)\n",
        samples.size(), samples[samples.size() / 2], samples[samples.size() * 99 / 100]);
    kill(t.pid, SIGTERM);
    finish(t);
    return 0;
}

// Time all the threads of the process have run on a CPU, from
// /proc/PID/task/TID/schedstat (nanoseconds, exact, unlike clock ticks).
double cpuSeconds(pid_t pid) {
    std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    double nanoseconds = 0;
    DIR* dir = opendir(tasks.c_str());
    if (!dir) return 0;
    while (struct dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.') continue;
        std::ifstream in(tasks + "/" + entry->d_name + "/schedstat");
        double thread = 0;
        if (in >> thread) nanoseconds += thread;
    }
    closedir(dir);
    return nanoseconds / 1e9;
}

int idleFigures(const std::string& program) {
    Terminal t;
    launch(t, {program});
    if (!t.waitFor("Q[l/s]=? ", 0)) return 1;
    double before = cpuSeconds(t.pid);
    auto start = Clock::now();
    while (msSince(start) < 10000) t.pump(100);
    double used = cpuSeconds(t.pid) - before;
    double seconds = msSince(start) / 1000;
    std::printf("idle at a prompt for %.1f s: %.6f s of CPU, %.3f %% of one core (target <= 0.05 %%)\n", seconds, used,
                100 * used / seconds);
    kill(t.pid, SIGTERM);
    finish(t);
    return 0;
}

int pasteFigures(const std::string& program) {
    Terminal t;
    launch(t, {program});
    if (!t.waitFor("Q[l/s]=? ", 0)) return 1;
    std::string paste(99999, '1');
    paste += '2';
    size_t before = t.output.size();
    auto start = Clock::now();
    t.send(paste);
    bool echoed = t.waitFor("2", before, 60000);
    double ms = msSince(start);
    t.send("\r");
    bool next = t.waitFor("u[m/s]=? ", before, 10000);
    std::printf("a paste of %zu characters: echoed in %.1f ms (target <= 700 ms); %s; next prompt %s\n", paste.size(),
                ms, echoed ? "complete" : "INCOMPLETE", next ? "shown" : "MISSING");
    kill(t.pid, SIGTERM);
    finish(t);
    return echoed && next ? 0 : 1;
}

// Random editing keys as a terminal sends them: mostly digits, and the
// cursor keys, Home, End, Backspace and Delete (never Esc, which would
// empty the line).
std::string randomEditingKeys(size_t count, unsigned seed) {
    static const char* const kEditing[] = {"\x1b[D", "\x1b[D",  "\x1b[C", "\x1b[H", "\x1b[F",
                                           "\x7f",   "\x1b[3~", "\x1b[A", "\x1b[B"};
    std::string keys;
    for (size_t i = 0; i < count; ++i) {
        seed = seed * 1103515245u + 12345u;
        unsigned pick = (seed >> 16) % 20;
        if (pick < 11)
            keys += char('0' + pick % 10);
        else
            keys += kEditing[pick - 11];
    }
    return keys;
}

int longAnswerFigures(const std::string& program) {
    int status = 0;
    const char* only = std::getenv("PTY_BENCH_KEYS");
    for (size_t count : {size_t(40000), size_t(100000)}) {
        if (only && std::strtoul(only, nullptr, 10) != count) continue;
        Terminal t;
        launch(t, {program});
        if (!t.waitFor("Q[l/s]=? ", 0)) return 1;
        t.output.clear();
        const size_t before = t.received;
        auto start = Clock::now();
        // Also what arrives while the keys go in counts.
        t.send(randomEditingKeys(count, 2026) + "\r");
        // Keeps only a tail to look for the prompt in.
        bool next = false;
        while (!next && msSince(start) < 600000) {
            t.pump(100);
            next = t.output.find("u[m/s]=? ") != std::string::npos;
            if (t.output.size() > 4096) t.output.erase(0, t.output.size() - 64);
        }
        double seconds = msSince(start) / 1000;
        const size_t bytes = t.received - before;
        std::printf(
            "%zu random editing keys at once: next prompt %s after %.2f s, %.2f MB to the terminal "
            "(target for 40 000: <= 3 s, <= 10 MB)\n",
            count, next ? "shown" : "MISSING", seconds, double(bytes) / 1e6);
        kill(t.pid, SIGTERM);
        finish(t);
        if (!next) status = 1;
    }
    return status;
}

// Runs `command` with standard input and output redirected to files; the
// wall-clock seconds it took, or -1 when it failed.
double timedRun(const std::vector<std::string>& command, const std::string& in, const std::string& out) {
    support::Launch redirected;
    redirected.arguments.assign(command.begin() + 1, command.end());
    redirected.input = support::Stream::file(in);
    redirected.output = support::Stream::file(out);
    support::Outcome ran = support::run(command[0], redirected, 600);
    return ran.status == 0 ? ran.seconds : -1;
}

std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? -1 : values[values.size() / 2];
}

int streamFigures(const std::string& program, const std::string& printer) {
    constexpr int kSections = 50000, kRuns = 7;
    std::string base = "/tmp/pty_bench_stream." + std::to_string(getpid());
    std::string input = "150\n0.3\n";
    for (int i = 0; i < kSections; ++i) input += "0.5\n0.5\n";
    input += "1.3\n0.7\n0.45\n26\n\n\n\n";
    std::ofstream(base + ".in", std::ios::binary) << input;
    // Alternating, so that both meet the same load (and the same Wine server).
    std::vector<double> programTimes, printerTimes;
    for (int i = 0; i < kRuns; ++i) {
        programTimes.push_back(timedRun({program}, base + ".in", base + ".program"));
        printerTimes.push_back(timedRun({printer}, base + ".in", base + ".printer"));
    }
    const bool ran = *std::min_element(programTimes.begin(), programTimes.end()) >= 0 &&
                     *std::min_element(printerTimes.begin(), printerTimes.end()) >= 0;
    double programSeconds = ran ? median(programTimes) : -1, printerSeconds = ran ? median(printerTimes) : -1;
    std::string transcript = fileText(base + ".program");
    bool same = transcript == fileText(base + ".printer");
    long writes = -1;
    if (system("command -v strace >/dev/null 2>&1") == 0 &&
        timedRun({"strace", "-qq", "-f", "-e", "trace=write", "-o", base + ".trace", program}, base + ".in",
                 base + ".out") >= 0) {
        writes = 0;
        std::ifstream trace(base + ".trace");
        for (std::string line; std::getline(trace, line);)
            if (line.find("write(1,") != std::string::npos) ++writes;
    }
    for (const char* suffix : {".in", ".program", ".printer", ".trace", ".out"}) std::remove((base + suffix).c_str());
    std::printf("redirected run of %d refused sections: %zu bytes of answers, %zu bytes of transcript\n", kSections,
                input.size(), transcript.size());
    std::printf("the program: %.3f s, the plain printer: %.3f s (medians of %d, alternating): ratio %.2f\n",
                programSeconds, printerSeconds, kRuns, programSeconds / printerSeconds);
    std::printf("the same bytes: %s; write(2) calls to standard output: %ld (target < 1000)\n", same ? "yes" : "NO",
                writes);
    return same && programSeconds > 0 && printerSeconds > 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && !(argc == 4 && std::strcmp(argv[2], "stream") == 0)) {
        std::fprintf(stderr, "usage: %s PROGRAM output|latency|idle|paste|stream [PRINTER]|long-answer\n", argv[0]);
        return 2;
    }
    std::string program = argv[1], what = argv[2];
    if (what == "stream") {
        std::string self = argv[0];
        std::string folder = self.find('/') == std::string::npos ? "." : self.substr(0, self.rfind('/'));
        return streamFigures(program, argc == 4 ? argv[3] : folder + "/plain_printer");
    }
    if (what == "output") return outputFigures(program);
    if (what == "latency") return latencyFigures(program);
    if (what == "idle") return idleFigures(program);
    if (what == "paste") return pasteFigures(program);
    if (what == "long-answer") return longAnswerFigures(program);
    std::fprintf(stderr, "unknown measure: %s\n", what.c_str());
    return 2;
}
