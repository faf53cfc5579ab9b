// The program's exit status and standard error when its standard output
// cannot be written: a full device, a closed descriptor, a pipe nobody
// reads (with SIGPIPE ignored, and at its default).
//   exit_status_test PROGRAM ANSWERS_FILE
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/support/launch.h"
#include "tests/support/program_main.h"

namespace {

using support::program;
const std::string& answers = support::given;  // the worked example's answers

enum class Output { DevFull, Closed, PipeWithoutReader };

// The worked example, its standard output `output`, standard error captured.
support::Outcome runWith(Output output, bool ignorePipeSignal) {
    int outputPipe[2];
    if (pipe(outputPipe) != 0) return {};
    close(outputPipe[0]);  // nobody will read
    support::Launch launch;
    launch.input = support::Stream::file(answers);
    launch.errors = support::Stream::captured();
    switch (output) {
    case Output::DevFull: launch.output = support::Stream::file("/dev/full"); break;
    case Output::Closed: launch.output = support::Stream::closed(); break;
    case Output::PipeWithoutReader: launch.output = support::Stream::of(outputPipe[1]); break;
    }
    launch.inChild = [ignorePipeSignal] { signal(SIGPIPE, ignorePipeSignal ? SIG_IGN : SIG_DFL); };
    support::Outcome run = support::run(program, launch);
    close(outputPipe[1]);
    return run;
}

TEST(UnwritableOutput, EndsWithStatusTwoAndSaysWhy) {
    struct {
        const char* name;
        Output output;
        bool ignorePipeSignal;
        int status;
        const char* error;
    } cases[] = {
        {"a full device", Output::DevFull, false, 2, "Errore di scrittura dell'uscita: No space left on device\n"},
        {"a closed descriptor", Output::Closed, false, 2, "Errore di scrittura dell'uscita: Bad file descriptor\n"},
        {"a broken pipe, SIGPIPE ignored", Output::PipeWithoutReader, true, 2,
         "Errore di scrittura dell'uscita: Broken pipe\n"},
        {"a broken pipe, SIGPIPE at its default", Output::PipeWithoutReader, false, 128 + SIGPIPE, ""},
    };
    for (const auto& c : cases) {
        support::Outcome run = runWith(c.output, c.ignorePipeSignal);
        EXPECT_EQ(run.status, c.status) << c.name;
        EXPECT_EQ(run.errors, c.error) << c.name;
    }
}

}  // namespace
