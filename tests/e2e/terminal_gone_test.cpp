// The program on a pseudo-terminal that goes away while it waits for an
// answer: it ends at once (as for a hang-up) instead of waiting for ever,
// also when it was started with SIGHUP ignored (nohup, a service), where
// the reads that return nothing are all it has to go by.
//   terminal_gone_test PROGRAM
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

namespace {

// Runs the program on a terminal that is closed at its first prompt (just
// after a change of its size, where `resizedFirst`); true when it ended
// within 2 s with status 129.
bool endsWhenTheTerminalGoes(const char* program, bool hangUpIgnored, bool resizedFirst) {
    struct winsize size = {25, 80, 0, 0};
    int master;
    pid_t pid = forkpty(&master, nullptr, nullptr, &size);
    if (pid == 0) {
        if (hangUpIgnored) signal(SIGHUP, SIG_IGN);
        execl(program, program, static_cast<char*>(nullptr));
        _exit(127);
    }
    std::string output;
    auto start = std::chrono::steady_clock::now();
    while (output.find("Q[l/s]=? ") == std::string::npos) {
        if (std::chrono::steady_clock::now() - start > std::chrono::seconds(10)) break;
        struct pollfd p = {master, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0) continue;
        char bytes[4096];
        ssize_t n = read(master, bytes, sizeof bytes);
        if (n <= 0) break;
        output.append(bytes, size_t(n));
        if (output.find("\x1b[6n") != std::string::npos && output.find("\x1b[6n") + 4 == output.size())
            (void)!write(master, "\x1b[1;1R", 6);
    }
    bool prompted = output.find("Q[l/s]=? ") != std::string::npos;
    if (resizedFirst) {
        struct winsize smaller = {20, 60, 0, 0};
        ioctl(master, TIOCSWINSZ, &smaller);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    close(master);
    int status = 0;
    bool ended = false;
    for (int i = 0; i < 200 && !ended; ++i) {
        ended = waitpid(pid, &status, WNOHANG) == pid;
        if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::printf("SIGHUP %s%s: prompt shown: %s; ended within 2 s: %s; status %d (expected 129)\n",
                hangUpIgnored ? "ignored" : "at its default", resizedFirst ? ", after a resize" : "",
                prompted ? "yes" : "no", ended ? "yes" : "no", code);
    return prompted && ended && code == 129;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    int passed = 0, failed = 0;
    for (bool resized : {false, true})
        for (bool ignored : {false, true}) (endsWhenTheTerminalGoes(argv[1], ignored, resized) ? passed : failed) += 1;
    std::printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}
