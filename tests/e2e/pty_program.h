// The program on a pseudo-terminal of 80 x 25, for the end-to-end tests:
// started with a TERM of the test's choice, read until a text shows (the
// one cursor-position query answered as a terminal would), and waited for,
// through the tests' one launcher.
#pragma once

#include <string>
#include <vector>

#include "tests/support/launch.h"

struct PtyProgram : support::Process {
    std::vector<std::string> arguments;  // the program's, set before start
    int outputFd = -1;                   // a descriptor for standard output instead of the terminal

    // `output`: a file for standard output instead of the terminal.
    // `input`: a descriptor for standard input instead of the terminal.
    void start(const std::string& program, const char* term, const char* output = nullptr, int input = -1) {
        support::Launch launch;
        launch.terminal = true;
        launch.arguments = arguments;
        launch.environment = {{"TERM", term}, {"LANG", "C.UTF-8"}};
        if (output) launch.output = support::Stream::file(output);
        if (outputFd >= 0) launch.output = support::Stream::of(outputFd);
        if (input >= 0) launch.input = support::Stream::of(input);
        support::Process::start(program, launch);
    }
    // The exit status (128 + n for a signal) within `seconds`; -1, and the
    // program killed, when it is still there.
    int waitForEnd(int seconds) { return support::Process::waitForEnd(seconds).status; }
};
