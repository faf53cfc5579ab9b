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

#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "tests/e2e/pty_program.h"

#include "tests/support/program_main.h"

namespace {

using support::program;

// The program at its first prompt, and the terminal's mode as it found it.
struct Session : PtyProgram {
    struct termios found {};

    // The mode of a new pseudo-terminal (the program's own may be changed
    // before this process gets to read it).
    void readNewTerminalsMode() {
        int newMaster, newSlave;
        if (openpty(&newMaster, &newSlave, nullptr, nullptr, nullptr) != 0) return;
        tcgetattr(newSlave, &found);
        close(newMaster);
        close(newSlave);
    }
    bool start() {
        readNewTerminalsMode();
        PtyProgram::start(program, "xterm");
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
        run.hangUp();
    }
}

// A termination request or a hang-up at a prompt ends the line typed, as
// the shell does after Ctrl+C, so that its prompt is not glued to it.
TEST(HostileTiming, AnEndByASignalEndsTheLine) {
    for (int sig : {SIGTERM, SIGHUP}) {
        Session run;
        ASSERT_TRUE(run.start());
        ASSERT_EQ(write(run.master, "123", 3), 3);
        ASSERT_TRUE(run.waitFor("? 123")) << run.shown;
        kill(run.pid, sig);
        EXPECT_EQ(run.waitForEnd(5), 128 + sig) << sig;
        const size_t typed = run.shown.rfind("123");
        EXPECT_NE(run.shown.find("\r\n", typed), std::string::npos) << sig << ": " << run.shown.substr(typed);
        run.hangUp();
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
        run.hangUp();
    }
    EXPECT_EQ(restored, rounds) << "the terminal was left in the editor's mode";
}

// The program as a job of a shell with job control: in a process group of
// its own, in the foreground of the terminal, under a parent of the same
// session (the one that forkpty made), so that a stop really stops it. The
// parent only waits; it never takes the terminal back.
struct Job : Session {
    pid_t program = -1;
    bool shellTakesBack = false;  // at a stop the parent takes the foreground, as a shell does
    int toShell = -1;             // 'f': the parent gives the job the foreground, with no continue
    const char* term = "xterm";
    int input = -1;  // a descriptor for the job's standard input instead of the terminal

    bool start() {
        int told[2], go[2], commands[2];
        if (pipe(told) != 0 || pipe(go) != 0 || pipe(commands) != 0) return false;
        readNewTerminalsMode();
        // The launcher's child is the shell: it starts the job, gives it the
        // terminal and waits for it, and the job is where the program starts.
        support::Launch launch;
        launch.terminal = true;
        launch.environment = {{"TERM", term}, {"LANG", "C.UTF-8"}};
        launch.inChild = [&] {
            pid_t job = fork();
            if (job == 0) {
                char c;
                (void)!read(go[0], &c, 1);  // until it is the foreground
                if (input >= 0) dup2(input, 0);
                return;
            }
            setpgid(job, job);
            signal(SIGTTOU, SIG_IGN);
            tcsetpgrp(0, job);
            (void)!write(told[1], &job, sizeof job);
            close(commands[1]);
            int status = 0;
            for (;;) {
                struct pollfd p = {commands[0], POLLIN, 0};
                char command;
                if (poll(&p, 1, 5) > 0 && read(commands[0], &command, 1) == 1 && command == 'f') tcsetpgrp(0, job);
                if (waitpid(job, &status, WNOHANG | (shellTakesBack ? WUNTRACED : 0)) != job) continue;
                if (!WIFSTOPPED(status)) break;
                tcsetpgrp(0, getpgrp());
            }
            _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
        };
        if (!support::Process::start(support::program, launch)) return false;
        close(told[1]);
        close(go[0]);
        close(commands[0]);
        toShell = commands[1];
        if (read(told[0], &program, sizeof program) != ssize_t(sizeof program)) return false;
        close(told[0]);
        (void)!write(go[1], "", 1);  // the program starts now, in the foreground
        close(go[1]);
        return waitFor("Q[l/s]=? ");
    }
    bool stopped() const {
        std::ifstream stat("/proc/" + std::to_string(program) + "/stat");
        std::string number, name, state;
        stat >> number >> name >> state;
        return state == "T";
    }
    // Stopped, and the terminal back with the parent, as a shell has it
    // before its `kill %1` can be typed.
    bool stoppedInTheBackground() const { return stopped() && tcgetpgrp(master) != program; }
    // Waits up to 5 s for each; whether it came.
    bool waitStoppedInTheBackground() {
        auto start = std::chrono::steady_clock::now();
        while (!stoppedInTheBackground() && std::chrono::steady_clock::now() - start < std::chrono::seconds(5)) pump(1);
        return stoppedInTheBackground();
    }
    bool waitRunning() {
        auto start = std::chrono::steady_clock::now();
        while (stopped() && std::chrono::steady_clock::now() - start < std::chrono::seconds(5)) pump(1);
        return !stopped();
    }
    bool inKeyMode() {
        struct termios now;
        return tcgetattr(master, &now) == 0 && !(now.c_lflag & ICANON);
    }
    // Running, with the editor's mode, within 2 s.
    bool goesOn() {
        auto start = std::chrono::steady_clock::now();
        while (stopped() || !inKeyMode()) {
            if (std::chrono::steady_clock::now() - start > std::chrono::seconds(2)) return false;
            pump(1);
        }
        return true;
    }
};

void spinFor(std::chrono::microseconds gap) {
    auto until = std::chrono::steady_clock::now() + gap;
    while (std::chrono::steady_clock::now() < until) {}
}

// Ctrl+Z, and a continue from 0 to 200 us behind it, 300 times: the program
// goes on each time, in the editor's mode.
TEST(HostileTiming, AContinueCloseBehindAStop) {
    Job run;
    ASSERT_TRUE(run.start());
    kill(run.program, SIGTSTP);
    auto start = std::chrono::steady_clock::now();
    while (!run.stopped() && std::chrono::steady_clock::now() - start < std::chrono::seconds(5)) run.pump(1);
    ASSERT_TRUE(run.stopped()) << "a stop alone stops it";
    kill(run.program, SIGCONT);
    ASSERT_TRUE(run.goesOn());
    std::mt19937 random(14);
    for (int round = 0; round < 300; ++round) {
        kill(run.program, SIGTSTP);
        spinFor(std::chrono::microseconds(random() % 200));
        kill(run.program, SIGCONT);
        ASSERT_TRUE(run.goesOn()) << "stopped for good after round " << round;
    }
    size_t before = run.shown.size();
    ASSERT_EQ(write(run.master, "7", 1), 1);
    EXPECT_TRUE(run.waitFor("7", before)) << "the editor takes keys";
    kill(run.program, SIGTERM);
    EXPECT_EQ(run.waitForEnd(5), 128 + SIGTERM);
    EXPECT_TRUE(run.modeAsFound());
    run.hangUp();
}

// A stop and a continue from outside (`kill -TSTP`, `kill -CONT` from
// another terminal): the program goes on in the background, the shell
// keeping the terminal; `fg` then gives it the terminal without another
// continue (the job runs already). The editor's mode and the screen come
// back at once, not at the next key.
TEST(HostileTiming, AForegroundRegainedWithoutAContinue) {
    Job run;
    run.shellTakesBack = true;
    ASSERT_TRUE(run.start());
    kill(run.program, SIGTSTP);
    ASSERT_TRUE(run.waitStoppedInTheBackground());
    kill(run.program, SIGCONT);
    ASSERT_TRUE(run.waitRunning()) << "going on in the background";
    EXPECT_TRUE(run.modeAsFound()) << "the shell's terminal, left alone";
    const size_t before = run.shown.size();
    ASSERT_EQ(write(run.toShell, "f", 1), 1);
    EXPECT_TRUE(run.goesOn()) << "the editor's mode, without a key";
    EXPECT_TRUE(run.waitFor("Q[l/s]=? ", before)) << "the screen drawn again, without a key";
    kill(run.program, SIGTERM);
    EXPECT_EQ(run.waitForEnd(5), 128 + SIGTERM);
    EXPECT_TRUE(run.modeAsFound());
    run.hangUp();
}

// Standard input another terminal than the one the job is the foreground
// of (its output's): whether the program is in the foreground is told by
// the terminal whose foreground it can be. Continued in the background, it
// leaves the other terminal's mode alone until `fg`.
TEST(HostileTiming, TheForegroundOfTheOutputsTerminalCounts) {
    struct winsize size = {25, 80, 0, 0};
    int otherMaster, otherSlave;
    ASSERT_EQ(openpty(&otherMaster, &otherSlave, nullptr, nullptr, &size), 0);
    Job run;
    run.shellTakesBack = true;
    run.input = otherSlave;
    ASSERT_TRUE(run.start());
    close(otherSlave);
    auto inKeyMode = [&] {
        struct termios now;
        return tcgetattr(otherMaster, &now) == 0 && !(now.c_lflag & ICANON);
    };
    EXPECT_TRUE(inKeyMode()) << "the editor's mode on the input's terminal";
    kill(run.program, SIGTSTP);
    ASSERT_TRUE(run.waitStoppedInTheBackground());
    EXPECT_FALSE(inKeyMode()) << "put back at the stop";
    kill(run.program, SIGCONT);
    ASSERT_TRUE(run.waitRunning()) << "going on in the background";
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(inKeyMode()) << "in the background: the input's terminal left alone";
    ASSERT_EQ(write(run.toShell, "f", 1), 1);
    auto start = std::chrono::steady_clock::now();
    while (!inKeyMode() && std::chrono::steady_clock::now() - start < std::chrono::seconds(2)) run.pump(10);
    EXPECT_TRUE(inKeyMode()) << "the editor's mode again at fg";
    kill(run.program, SIGTERM);
    EXPECT_EQ(run.waitForEnd(5), 128 + SIGTERM);
    run.hangUp();
    close(otherMaster);
}

// With TERM=dumb the terminal edits the line and the program waits in a
// read: Ctrl+Z, then `kill %1`, ends it too (a read in the background
// must not stop it again for good).
TEST(HostileTiming, ATerminationInTheBackgroundOfADumbTerminal) {
    Job run;
    run.shellTakesBack = true;
    run.term = "dumb";
    ASSERT_TRUE(run.start());
    ASSERT_EQ(write(run.master, "\x1a", 1), 1);  // Ctrl+Z
    ASSERT_TRUE(run.waitStoppedInTheBackground());
    kill(run.program, SIGTERM);
    kill(run.program, SIGCONT);
    EXPECT_EQ(run.waitForEnd(5), 128 + SIGTERM) << "ends, and is not stopped again";
    EXPECT_TRUE(run.modeAsFound());
    run.hangUp();
}

// With TERM=dumb, a termination request or a hang-up at a prompt with a
// line typed and not entered: the line is ended, and what was typed is not
// left for the shell to read as a command.
TEST(HostileTiming, AnEndAtADumbTerminalsPromptLeavesNothingTyped) {
    for (int sig : {SIGTERM, SIGHUP}) {
        PtyProgram t;
        t.arguments = {"-c",
                       "\"$0\"; status=$?; stty -icanon min 0 time 1; left=$(dd bs=100 count=1 2>/dev/null); "
                       "echo \"LEFT[$left] STATUS[$status]\"",
                       program};
        t.start("/bin/sh", "dumb");
        ASSERT_TRUE(t.waitFor("Q[l/s]=? ")) << t.shown;
        ASSERT_EQ(write(t.master, "12", 2), 2);
        ASSERT_TRUE(t.waitFor("? 12")) << t.shown;
        const pid_t program = [&] {  // the shell's child
            std::string children;
            std::ifstream in("/proc/" + std::to_string(t.pid) + "/task/" + std::to_string(t.pid) + "/children");
            std::getline(in, children);
            return pid_t(std::atoi(children.c_str()));
        }();
        ASSERT_GT(program, 0);
        kill(program, sig);
        ASSERT_TRUE(t.waitFor("STATUS[")) << t.shown;
        EXPECT_EQ(t.waitForEnd(5), 0);
        t.hangUp();
        EXPECT_NE(t.shown.find("LEFT[] STATUS[" + std::to_string(128 + sig) + "]"), std::string::npos)
            << "nothing left typed: " << t.shown.substr(t.shown.rfind("? 12"));
        const size_t typed = t.shown.rfind("? 12");
        EXPECT_EQ(t.shown[t.shown.find_first_not_of('\r', typed + 4)], '\n') << "the line ended: " << sig;
    }
}

// Ctrl+Z, then `kill %1` in the shell, which has the terminal back: the
// program is continued in the background with a termination request. It
// leaves the terminal alone (it was put back at the stop) and ends.
TEST(HostileTiming, ATerminationInTheBackground) {
    Job run;
    run.shellTakesBack = true;
    ASSERT_TRUE(run.start());
    ASSERT_EQ(write(run.master, "\x1a", 1), 1);  // Ctrl+Z
    ASSERT_TRUE(run.waitStoppedInTheBackground());
    EXPECT_TRUE(run.modeAsFound()) << "put back at the stop";
    kill(run.program, SIGTERM);
    kill(run.program, SIGCONT);
    EXPECT_EQ(run.waitForEnd(5), 128 + SIGTERM) << "ends, and is not stopped again";
    EXPECT_TRUE(run.modeAsFound());
    run.hangUp();
}

// The terminal answers the start's question on mode 1036 late, after the
// program stopped waiting for it (a slow link), saying that it had the
// mode off: the answer types nothing, and the end still switches it off.
// A report file of the test's own; its bytes, the file removed, once the
// run is over.
struct ReportFile {
    std::string path = support::temporaryName("hostile_timing_report");
    ReportFile() { close(mkstemp(path.data())); }
    std::string taken() const {
        std::ifstream in(path, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::remove(path.c_str());
        return text;
    }
};

// The program with a report at an xterm, once it has asked the question on
// mode 1036 and shown the first prompt, the answer not yet given.
void startAtTheFirstPrompt(PtyProgram& t, const ReportFile& report) {
    t.arguments = {"-r", report.path};
    t.start(program, "xterm");
    ASSERT_TRUE(t.waitFor("\x1b[?1036$p")) << "the question";
    ASSERT_TRUE(t.waitFor("Q[l/s]=? ")) << "the first prompt";
}

TEST(HostileTiming, ALateAnswerToTheModeQuestion) {
    for (int delayMs : {700, 1500}) {
        ReportFile report;
        PtyProgram t;
        ASSERT_NO_FATAL_FAILURE(startAtTheFirstPrompt(t, report));
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        ASSERT_EQ(write(t.master, "\x1b[?1036;2$y", 12), 12);
        EXPECT_EQ(t.answerTheWorkedExample("\r"), "") << delayMs;
        EXPECT_EQ(t.waitForEnd(10), 0) << delayMs;
        t.hangUp();
        EXPECT_NE(report.taken().find("Q[l/s]=? 150\r\n"), std::string::npos) << "nothing typed by the answer: " << delayMs;
        const size_t end = t.shown.rfind("PREMI INVIO PER USCIRE");
        ASSERT_NE(end, std::string::npos);
        EXPECT_NE(t.shown.find("\x1b[?1036l", end), std::string::npos) << "the mode put back off: " << delayMs;
    }
}

// The same late answer split by the link in two writes, with keys typed
// between them: the answer is still no key, and the keys are the first
// answer's.
TEST(HostileTiming, ALateAnswerSplitWithKeysBetweenItsPieces) {
    const struct {
        size_t cut;
        int gapMs;
        const char* between;
    } cases[] = {{5, 100, ""}, {3, 200, "15"}, {7, 60, ""}, {10, 300, "1"}};
    for (const auto& c : cases) {
        ReportFile report;
        PtyProgram t;
        ASSERT_NO_FATAL_FAILURE(startAtTheFirstPrompt(t, report));
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        const std::string reply = "\x1b[?1036;2$y";
        ASSERT_EQ(write(t.master, reply.data(), c.cut), ssize_t(c.cut));
        std::this_thread::sleep_for(std::chrono::milliseconds(c.gapMs / 2));
        const std::string typed = c.between;
        if (!typed.empty()) {
            ASSERT_EQ(write(t.master, typed.data(), typed.size()), ssize_t(typed.size()));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(c.gapMs / 2));
        ASSERT_EQ(write(t.master, reply.data() + c.cut, reply.size() - c.cut), ssize_t(reply.size() - c.cut));
        // The rest of the first answer, then the others.
        const std::string rest = std::string("150").substr(typed.size()) + "\r";
        ASSERT_EQ(write(t.master, rest.data(), rest.size()), ssize_t(rest.size()));
        EXPECT_EQ(t.answerTheWorkedExample("\r", 1), "") << "cut at " << c.cut;
        EXPECT_EQ(t.waitForEnd(10), 0) << "cut at " << c.cut;
        t.hangUp();
        const std::string text = report.taken();
        EXPECT_NE(text.find("Q[l/s]=? 150\r\n"), std::string::npos) << "cut at " << c.cut << ": " << text.substr(0, 400);
    }
}

}  // namespace
