// dissabbiatore: checks the design of an ideal longitudinal grit chamber.
#include <cerrno>
#include <cstdio>
#include <cstring>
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

// Whether `path` may take `what` (the report, the relazione): not where it
// would take the place of what the program reads or writes; otherwise the
// reason.
bool takeFile(const std::string& path, const CommandLine& line, const char* what, std::string& reason) {
    const char* clash =
        platform::isStandardStreamFile(path.c_str(), 0)
            ? (line.answers.empty() || line.answers == "-" ? "lo standard input" : "il file delle risposte")
        : platform::isStandardStreamFile(path.c_str(), 1) ? "lo standard output"
        : platform::isStandardStreamFile(path.c_str(), 2) ? "lo standard error"
                                                          : nullptr;
    if (clash == nullptr) return true;
    reason = std::string(what) + " non puo' essere " + clash;
    return false;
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
    if (!line.report.empty()) {
        std::string reason;
        if (!takeFile(line.report, line, "il rapporto", reason) || !console::openReport(line.report.c_str(), reason)) {
            std::fprintf(stderr, "dissabbiatore: %s: %s\n", line.report.c_str(), reason.c_str());
            return 2;
        }
    }
    if (!line.relazione.empty()) {
        std::string reason;
        if (!line.report.empty() && platform::namesOneFile(line.relazione.c_str(), line.report.c_str()))
            reason = "la relazione non puo' essere il rapporto";
        else if (takeFile(line.relazione, line, "la relazione", reason))
            console::openRelazione(line.relazione.c_str(), reason);
        if (!console::relazioneOpen()) {
            std::fprintf(stderr, "dissabbiatore: %s: %s\n", line.relazione.c_str(), reason.c_str());
            return 2;
        }
    }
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
