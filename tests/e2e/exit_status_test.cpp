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

#include "tests/support/program_main.h"

namespace {

using support::program;
const std::string& answers = support::given;  // the worked example's answers

enum class Output { DevFull, Closed, PipeWithoutReader };

struct Outcome {
    int status = -1;  // the exit status, or 128 + the signal that ended it
    std::string error;
};

Outcome runWith(Output output, bool ignorePipeSignal) {
    int errorPipe[2], outputPipe[2];
    if (pipe(errorPipe) != 0 || pipe(outputPipe) != 0) return {};
    close(outputPipe[0]);  // nobody will read
    pid_t pid = fork();
    if (pid == 0) {
        int in = open(answers.c_str(), O_RDONLY);
        dup2(in, 0);
        dup2(errorPipe[1], 2);
        switch (output) {
        case Output::DevFull: dup2(open("/dev/full", O_WRONLY), 1); break;
        case Output::Closed: close(1); break;
        case Output::PipeWithoutReader: dup2(outputPipe[1], 1); break;
        }
        signal(SIGPIPE, ignorePipeSignal ? SIG_IGN : SIG_DFL);
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(errorPipe[1]);
    close(outputPipe[1]);
    Outcome run;
    char bytes[512];
    for (ssize_t n; (n = read(errorPipe[0], bytes, sizeof bytes)) > 0;) run.error.append(bytes, size_t(n));
    close(errorPipe[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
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
        Outcome run = runWith(c.output, c.ignorePipeSignal);
        EXPECT_EQ(run.status, c.status) << c.name;
        EXPECT_EQ(run.error, c.error) << c.name;
    }
}

}  // namespace
