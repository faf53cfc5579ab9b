// dissabbiatore: checks the design of an ideal longitudinal grit chamber.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>

#include "check/grit_chamber.h"
#include "command_line.h"
#include "console/console_layer.h"
#include "console/output/report.h"
#include "console/platform/platform.h"

namespace {

// Writes a text for --help or --version before the console layer exists,
// with the C library's streams.
int writeText(const std::string& text) {
    if (std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0) return 0;
    std::fprintf(stderr, "Errore di scrittura dell'uscita: %s\n", std::strerror(errno));
    return 2;
}

// How each output's file is opened, in the order of kOutputOptions.
bool (*const kOpenOutput[])(const char* path, std::string& reason) = {
    console::openReport, console::openRelazione, console::openResults};
static_assert(std::size(kOpenOutput) == std::size(kOutputOptions), "an opening for each output");

// What output `which`'s file may not be: a file the program reads or
// writes (its answers, standard input, output or error), or an earlier
// output's file; the clash, or nullptr.
const char* clashOf(size_t which, const CommandLine& line) {
    const std::string& path = line.*(kOutputOptions[which].file);
    if (platform::isStandardStreamFile(path.c_str(), 0))
        return line.answers.empty() || line.answers == "-" ? "lo standard input" : "il file delle risposte";
    if (platform::isStandardStreamFile(path.c_str(), 1)) return "lo standard output";
    if (platform::isStandardStreamFile(path.c_str(), 2)) return "lo standard error";
    for (size_t earlier = 0; earlier < which; ++earlier) {
        const std::string& other = line.*(kOutputOptions[earlier].file);
        if (!other.empty() && platform::namesOneFile(path.c_str(), other.c_str())) return kOutputOptions[earlier].object;
    }
    return nullptr;
}

// Opens every output the command line names, in the list's order; false
// after one line on standard error where one is refused.
bool openOutputs(const CommandLine& line) {
    for (size_t which = 0; which < std::size(kOutputOptions); ++which) {
        const std::string& path = line.*(kOutputOptions[which].file);
        if (path.empty()) continue;
        std::string reason;
        if (const char* clash = clashOf(which, line))
            reason = std::string(kOutputOptions[which].subject) + " essere " + clash;
        else if (kOpenOutput[which](path.c_str(), reason))
            continue;
        std::fprintf(stderr, "dissabbiatore: %s: %s\n", path.c_str(), reason.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    platform::setUpStandardStreams();
    // The command line is read before the console is touched.
    CommandLine line = parseCommandLine(argc, argv);
    switch (line.action) {
    case CommandLine::Action::Help: return writeText(kUsage);
    case CommandLine::Action::Version: return writeText(versionLine());
    case CommandLine::Action::Fail: std::fputs(line.error.c_str(), stderr); return 2;
    case CommandLine::Action::Run: break;
    }
    // The console layer's session, from here to the end of the process.
    console::ConsoleLayer layer;
    if (!line.answers.empty() && line.answers != "-") {
        std::string reason;
        if (!platform::useAsStandardInput(line.answers.c_str(), reason)) {
            std::fprintf(stderr, "dissabbiatore: %s: %s\n", line.answers.c_str(), reason.c_str());
            return 2;
        }
    }
    if (!openOutputs(line)) return 2;
    // Standard output then keeps the record: a reader of it that goes away
    // makes a failed write, as a full disk does.
    if (platform::dialogueShownBesideStandardOutput()) {
        platform::failWritesToBrokenPipes();
        console::keepRecordOnStandardOutput();
    }
    // The console the program runs on, from here to the end of the process.
    std::unique_ptr<platform::Console> console = platform::makeNativeConsole();
    platform::installConsole(console.get());
    console::startConsoleLayer();
    const std::string program = versionLine().substr(0, versionLine().size() - 1);
    check::runCheck(program.c_str());
}
