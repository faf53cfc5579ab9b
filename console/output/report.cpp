#include "console/output/report.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/output/plain_output.h"
#include "console/platform/platform.h"

namespace console {

namespace {

// The C library's stream, which takes its own lock. The report takes its
// file's place only at the end of a whole run: until then the file is as
// it was.
platform::ReplacementFile report;
int firstError = 0;
// Standard output, where it keeps the record of a dialogue shown on the
// terminal.
bool recordOnStandardOutput = false;
int recordError = 0;

void noteError() {
    if (firstError == 0) firstError = errno != 0 ? errno : EIO;
}

void failed(const std::string& reason) {
    flushPlain();
    std::string line = "Errore di scrittura del rapporto " + report.path + ": " + reason + "\n";
    platform::console().writeStandardError(line.data(), line.size());
    std::exit(kOutputFailedStatus);
}

}  // namespace

bool openReport(const char* path, std::string& reason) { return platform::beginReplacement(path, report, reason); }

void keepRecordOnStandardOutput() { recordOnStandardOutput = true; }

bool reportOpen() { return report.stream != nullptr || recordOnStandardOutput; }

void writeReport(const char* bytes, size_t length) {
    if (!reportOpen()) return;
    std::string text;
    platform::appendAsUserText(text, bytes, length);
    if (report.stream != nullptr && std::fwrite(text.data(), 1, text.size(), report.stream) != text.size()) noteError();
    if (recordOnStandardOutput && std::fwrite(text.data(), 1, text.size(), stdout) != text.size() && recordError == 0)
        recordError = errno != 0 ? errno : EIO;
}

void flushRecord() {
    if (recordOnStandardOutput) std::fflush(stdout);
}

void abandonReport() { platform::abandonReplacement(report); }

void closeReport() {
    if (recordOnStandardOutput && (std::fflush(stdout) != 0 || std::ferror(stdout)) && recordError == 0)
        recordError = errno != 0 ? errno : EIO;
    if (recordError != 0) {
        abandonReport();
        flushPlain();
        std::string line = std::string("Errore di scrittura dell'uscita: ") + std::strerror(recordError) + "\n";
        platform::console().writeStandardError(line.data(), line.size());
        std::exit(kOutputFailedStatus);
    }
    if (report.stream == nullptr) return;
    if (firstError != 0) {
        std::fclose(report.stream);
        report.stream = nullptr;
        abandonReport();
        failed(std::strerror(firstError));
    }
    std::string reason;
    if (!platform::completeReplacement(report, reason)) failed(reason);
}

}  // namespace console
