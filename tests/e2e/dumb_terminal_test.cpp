// The program on a terminal that cannot address the cursor (TERM=dumb, as
// in an Emacs shell buffer): the worked example answered line by line, with
// the terminal's own line editing; not one escape byte reaches it, and
// nothing waits for an answer that such a terminal never gives.
//   dumb_terminal_test PROGRAM
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

namespace {

std::string program;

struct Terminal {
    int master = -1;
    std::string shown;

    // Reads until `text` has been shown after `from`, for up to 10 s.
    bool waitFor(const std::string& text, size_t from) {
        auto start = std::chrono::steady_clock::now();
        while (shown.find(text, from) == std::string::npos) {
            if (std::chrono::steady_clock::now() - start > std::chrono::seconds(10)) return false;
            struct pollfd p = {master, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) continue;
            char bytes[4096];
            ssize_t n = read(master, bytes, sizeof bytes);
            if (n <= 0) return false;
            shown.append(bytes, size_t(n));
        }
        return true;
    }
};

TEST(DumbTerminal, TheWorkedExampleLineByLine) {
    struct winsize size = {25, 80, 0, 0};
    Terminal t;
    pid_t pid = forkpty(&t.master, nullptr, nullptr, &size);
    if (pid == 0) {
        setenv("TERM", "dumb", 1);
        setenv("LANG", "C.UTF-8", 1);
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    const struct {
        const char* prompt;
        const char* answer;
    } steps[] = {
        {"Q[l/s]=? ", "150"},
        {"u[m/s]=? ", "0.3"},
        {"B[m]=? ", "0.5"},
        {"H[m]=? ", "0.5"},
        {"B[m]=? ", "1.3"},
        {"H[m]=? ", "0.7"},
        {"D[mm]? ", "0.45"},
        {"GS[kN/m^3]=? ", "26"},
        {"CONVERGENZA RAGGIUNTA, PREMI INVIO PER CONTINUARE", ""},
        {"PREMI INVIO PER CONTINUARE", ""},
        {"PREMI INVIO PER USCIRE", ""},
    };
    size_t from = 0;
    for (const auto& step : steps) {
        ASSERT_TRUE(t.waitFor(step.prompt, from)) << "no prompt " << step.prompt << "; shown:\n" << t.shown;
        from = t.shown.find(step.prompt, from) + 1;
        std::string line = std::string(step.answer) + "\n";
        ASSERT_EQ(write(t.master, line.data(), line.size()), ssize_t(line.size()));
    }
    int status = 0;
    for (int i = 0; i < 1000 && waitpid(pid, &status, WNOHANG) == 0; ++i) t.waitFor("\x01", t.shown.size());
    close(t.master);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_EQ(t.shown.find('\x1b'), std::string::npos) << "no escape byte";
    // The answer typed stands after its prompt, echoed by the terminal (whose
    // output processing also sends CR LF for the line feed).
    EXPECT_NE(t.shown.find("Portata in ingresso Q[l/s]=? 150\r\n"), std::string::npos) << t.shown;
    EXPECT_NE(t.shown.find("La lunghezza totale del dissabbiatore Ltot=L+H e' quindi 3.253498 m"), std::string::npos);
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (argc != 2) return 2;
    program = argv[1];
    return RUN_ALL_TESTS();
}
