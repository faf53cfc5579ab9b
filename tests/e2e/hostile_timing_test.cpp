// The terminal session under hostile timing, on a pseudo-terminal: a
// termination request while the terminal's output is held (Ctrl+S), and
// continues that arrive while the program puts the terminal back for its
// end. Either way the program ends with its status and the terminal's mode
// is the one it found.
//   hostile_timing_test PROGRAM
#include <signal.h>
#include <termios.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "tests/e2e/pty_program.h"

namespace {

std::string program;

// The program at its first prompt, and the terminal's mode as it found it.
struct Session : PtyProgram {
    struct termios found {};

    bool start() {
        PtyProgram::start(program, "xterm");
        tcgetattr(master, &found);
        return waitFor("Q[l/s]=? ");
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
            run.pump(0);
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
