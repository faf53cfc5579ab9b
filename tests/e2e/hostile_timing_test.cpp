// The terminal session under hostile timing, on a pseudo-terminal: a
// termination request while the terminal's output is held (Ctrl+S), and
// continues that arrive while the program puts the terminal back for its
// end. Either way the program ends with its status and the terminal's mode
// is the one it found.
//   hostile_timing_test PROGRAM
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

namespace {

std::string program;

struct Session {
    int master = -1;
    pid_t pid = -1;
    struct termios found {};
    std::string shown;

    // Starts the program and waits for its first prompt, answering the one
    // cursor-position query.
    bool start() {
        struct winsize size = {25, 80, 0, 0};
        pid = forkpty(&master, nullptr, nullptr, &size);
        if (pid == 0) {
            setenv("TERM", "xterm", 1);
            execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        tcgetattr(master, &found);
        fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
        auto begin = std::chrono::steady_clock::now();
        while (shown.find("Q[l/s]=? ") == std::string::npos) {
            if (std::chrono::steady_clock::now() - begin > std::chrono::seconds(10)) return false;
            struct pollfd p = {master, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0) continue;
            char bytes[4096];
            ssize_t n = read(master, bytes, sizeof bytes);
            if (n <= 0) return false;
            shown.append(bytes, size_t(n));
            if (shown.find("\x1b[6n") != std::string::npos && shown.find("R-answered") == std::string::npos) {
                (void)!write(master, "\x1b[1;1R", 6);
                shown += "R-answered";
            }
        }
        return true;
    }
    // Waits up to `seconds` for the end; -1 when the program is still there.
    int waitForEnd(int seconds) {
        for (int i = 0; i < seconds * 100; ++i) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid)
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        return -1;
    }
    bool modeAsFound() {
        struct termios now;
        tcgetattr(master, &now);
        return now.c_lflag == found.c_lflag && now.c_iflag == found.c_iflag && now.c_oflag == found.c_oflag;
    }
};

TEST(HostileTiming, ATerminationRequestWhileTheOutputIsHeld) {
    for (int sig : {SIGTERM, SIGHUP, SIGINT}) {
        Session run;
        ASSERT_TRUE(run.start());
        ASSERT_EQ(write(run.master, "\x13", 1), 1);  // Ctrl+S: the terminal's output stops
        ASSERT_EQ(write(run.master, "123", 3), 3);   // echoes that cannot go out
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        kill(run.pid, sig);
        EXPECT_EQ(run.waitForEnd(5), 128 + sig) << "ends, with its status, within 5 s: signal " << sig;
        EXPECT_TRUE(run.modeAsFound()) << sig;
        close(run.master);
    }
}

// The dialogue ends by itself while continues keep arriving: each one asks
// the signal thread for the editor's mode again, and none may win over the
// restore of the end.
TEST(HostileTiming, ContinuesDuringTheEnd) {
    int restored = 0;
    const int rounds = 20;
    for (int round = 0; round < rounds; ++round) {
        Session run;
        ASSERT_TRUE(run.start());
        const std::string answers = "150\r0.3\r1.3\r0.7\r0.45\r26\r\r\r\r";
        ASSERT_EQ(write(run.master, answers.data(), answers.size()), ssize_t(answers.size()));
        int status = -1;
        // A continue every 200 us (each asks for a redraw) until the end.
        for (int i = 0; i < 50000 && status < 0; ++i) {
            kill(run.pid, SIGCONT);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            int raw = 0;
            if (waitpid(run.pid, &raw, WNOHANG) == run.pid) status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -2;
            char drain[4096];
            (void)!read(run.master, drain, sizeof drain);
        }
        if (status < 0) status = run.waitForEnd(5);
        EXPECT_EQ(status, 0) << round;
        if (run.modeAsFound()) ++restored;
        close(run.master);
    }
    EXPECT_EQ(restored, rounds) << "the terminal was left in the editor's mode";
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (argc != 2) return 2;
    program = argv[1];
    return RUN_ALL_TESTS();
}
