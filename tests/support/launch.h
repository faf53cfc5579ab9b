// The one launcher of the tests that run the program as a process: its
// arguments and environment, each standard stream (a file, a descriptor,
// closed, captured, or a pseudo-terminal that the launcher keeps), a step
// of the test's own in the child just before the program starts, and a
// time limit. A terminal's one cursor-position query is answered as a
// terminal would.
#pragma once

#include <sys/ioctl.h>
#include <sys/types.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace support {

// One standard stream of the program.
struct Stream {
    enum class Kind {
        Terminal,    // the launcher's pseudo-terminal, where it makes one; else the test's own stream
        File,        // `path`, opened for the stream (created, or appended to where `append`)
        Descriptor,  // `descriptor`, the test's
        Closed,
        Captured,  // a file of the launcher's, read back at the end
        Text,      // standard input only: `text`, from a file of the launcher's
    };
    Kind kind = Kind::Terminal;
    std::string path;  // File; Text: the text
    int descriptor = -1;
    bool append = false;

    static Stream file(std::string path, bool append = false) { return {Kind::File, std::move(path), -1, append}; }
    static Stream of(int descriptor) { return {Kind::Descriptor, "", descriptor, false}; }
    static Stream closed() { return {Kind::Closed, "", -1, false}; }
    static Stream captured() { return {Kind::Captured, "", -1, false}; }
    static Stream text(std::string text) { return {Kind::Text, std::move(text), -1, false}; }
};

struct Launch {
    std::vector<std::string> arguments;
    std::vector<std::pair<std::string, std::string>> environment;  // set in the child
    Stream input, output, errors;
    bool terminal = false;  // a pseudo-terminal as the controlling one, for every Terminal stream
    struct winsize size = {25, 80, 0, 0};
    std::function<void()> inChild;  // last, in the child, before the program starts
};

// How a run ended.
struct Outcome {
    int status = -1;             // the exit status, 128 + the signal that ended it, -1 when it could not start
    bool timedOut = false;       // killed at the time limit
    std::string output, errors;  // the captured streams
    std::string shown;           // what reached the terminal
    double seconds = 0;
};

// The program started: the terminal's master side, what it showed, and
// the wait for its end.
class Process {
public:
    Process() = default;
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;
    ~Process();

    // False where it could not start. A `program` without a slash is looked
    // for on PATH.
    bool start(const std::string& program, const Launch& launch);
    // Reads what the terminal has, waiting up to `ms`; false when nothing came.
    bool pump(int ms);
    // Reads until `text` shows after `from`, for up to `seconds`.
    bool waitFor(const std::string& text, size_t from = 0, int seconds = 10);
    // Answers the worked example prompt by prompt, each answer followed by
    // `lineEnd`; the prompt that did not show, or empty.
    std::string answerTheWorkedExample(const char* lineEnd, size_t firstStep = 0);
    // The exit status within `seconds` (the outcome's, with the captured
    // streams); the program is killed, and the status is -1, when it is
    // still there.
    Outcome waitForEnd(double seconds);
    // Closes the terminal's master side, as a terminal that goes away does.
    void hangUp();

    pid_t pid = -1;
    int master = -1;    // the terminal, where the launch asked for one
    std::string shown;  // everything the program wrote to it
private:
    bool answered_ = false;
    std::string outputFile_, errorsFile_, inputFile_;
    double started_ = 0;
};

// Starts the program and waits for its end, for up to `seconds`.
Outcome run(const std::string& program, const Launch& launch, double seconds = 60);

// A template for mkstemp or mkdtemp: `prefix`.XXXXXX in the folder for
// temporary files (TMPDIR, or /tmp).
std::string temporaryName(const std::string& prefix);

// The whole of a file, or "" when there is none.
std::string fileText(const std::string& path);

}  // namespace support
