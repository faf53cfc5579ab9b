// The program on a pseudo-terminal of 80 x 25, for the end-to-end tests:
// started with a TERM of the test's choice, read until a text shows (the
// one cursor-position query answered as a terminal would), and waited for.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

struct PtyProgram {
    int master = -1;
    pid_t pid = -1;
    std::string shown;  // everything the program wrote
    bool answered = false;
    std::vector<std::string> arguments;  // the program's, set before start
    int outputFd = -1;                   // a descriptor for standard output instead of the terminal

    // `output`: a file for standard output instead of the terminal.
    // `input`: a descriptor for standard input instead of the terminal.
    void start(const std::string& program, const char* term, const char* output = nullptr, int input = -1) {
        struct winsize size = {25, 80, 0, 0};
        pid = forkpty(&master, nullptr, nullptr, &size);
        if (pid == 0) {
            if (output) dup2(open(output, O_WRONLY | O_CREAT | O_TRUNC, 0600), 1);
            if (outputFd >= 0) dup2(outputFd, 1);
            if (input >= 0) dup2(input, 0);
            setenv("TERM", term, 1);
            setenv("LANG", "C.UTF-8", 1);
            std::vector<char*> argv{const_cast<char*>(program.c_str())};
            for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(program.c_str(), argv.data());
            _exit(127);
        }
        fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    }
    // Reads what is there, waiting up to `ms`; false when nothing came.
    bool pump(int ms) {
        struct pollfd p = {master, POLLIN, 0};
        if (poll(&p, 1, ms) <= 0) return false;
        char bytes[4096];
        ssize_t n = read(master, bytes, sizeof bytes);
        if (n <= 0) return false;
        shown.append(bytes, size_t(n));
        if (!answered && shown.find("\x1b[6n") != std::string::npos) {
            answered = true;
            (void)!write(master, "\x1b[1;1R", 6);
        }
        return true;
    }
    // Reads until `text` shows after `from`, for up to 10 s.
    bool waitFor(const std::string& text, size_t from = 0) {
        auto start = std::chrono::steady_clock::now();
        while (shown.find(text, from) == std::string::npos) {
            if (std::chrono::steady_clock::now() - start > std::chrono::seconds(10)) return false;
            pump(50);
        }
        return true;
    }
    // Answers the worked example prompt by prompt, each answer followed by
    // `lineEnd`; the prompt that did not show, or empty.
    std::string answerTheWorkedExample(const char* lineEnd) {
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
        for (const auto& step : kSteps) {
            if (!waitFor(step[0], from)) return step[0];
            from = shown.find(step[0], from) + 1;
            std::string keys = std::string(step[1]) + lineEnd;
            if (write(master, keys.data(), keys.size()) != ssize_t(keys.size())) return "(a write to the terminal)";
        }
        return "";
    }
    // The exit status (128 + n for a signal) within `seconds`; -1, and the
    // program killed, when it is still there.
    int waitForEnd(int seconds) {
        auto start = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() - start < std::chrono::seconds(seconds)) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                while (pump(50)) {}  // what it wrote last may still wait in the terminal
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            // A terminal whose program has gone reads as hung up at once.
            if (!pump(10)) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        return -1;
    }
};
