// dissabbiatore: checks the design of an ideal longitudinal grit chamber.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "check/grit_chamber.h"
#include "command_line.h"
#include "console/keys/lifecycle.h"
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
    if (!line.answers.empty() && line.answers != "-") {
        std::string reason;
        if (!platform::useAsStandardInput(line.answers.c_str(), reason)) {
            std::fprintf(stderr, "dissabbiatore: %s: %s\n", line.answers.c_str(), reason.c_str());
            return 2;
        }
    }
    if (!line.report.empty()) {
        // The report would take the place of what the program reads or writes.
        const char* clash =
            platform::isStandardStreamFile(line.report.c_str(), 0)
                ? (line.answers.empty() || line.answers == "-" ? "lo standard input" : "il file delle risposte")
            : platform::isStandardStreamFile(line.report.c_str(), 1) ? "lo standard output"
            : platform::isStandardStreamFile(line.report.c_str(), 2) ? "lo standard error"
                                                                     : nullptr;
        if (clash != nullptr) {
            std::fprintf(stderr, "dissabbiatore: %s: il rapporto non puo' essere %s\n", line.report.c_str(), clash);
            return 2;
        }
        std::string reason;
        if (!console::openReport(line.report.c_str(), reason)) {
            std::fprintf(stderr, "dissabbiatore: %s: %s\n", line.report.c_str(), reason.c_str());
            return 2;
        }
    }
    // Standard output then keeps the record: a reader of it that goes away
    // makes a failed write, as a full disk does.
    if (platform::dialogueShownBesideStandardOutput()) {
        platform::failWritesToBrokenPipes();
        console::keepRecordOnStandardOutput();
    }
    console::startConsoleLayer();
    check::runCheck();
}
