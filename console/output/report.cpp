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

[[noreturn]] void failed(const std::string& reason) {
    flushPlain();
    std::string line = "Errore di scrittura del rapporto " + report.path + ": " + reason + "\n";
    platform::console().writeStandardError(line.data(), line.size());
    std::exit(kOutputFailedStatus);
}

// An earlier write of the report failed: the report goes, the program ends.
[[noreturn]] void failedNow() {
    if (report.stream != nullptr) std::fclose(report.stream);
    report.stream = nullptr;
    platform::abandonReplacement(report);
    failed(std::strerror(firstError));
}

// Standard output's record could not be written: the report goes, and the
// program ends as on any failed output.
[[noreturn]] void recordFailed() {
    if (recordError == 0) recordError = errno != 0 ? errno : EIO;
    platform::abandonReplacement(report);
    flushPlain();
    std::string line = std::string("Errore di scrittura dell'uscita: ") + std::strerror(recordError) + "\n";
    platform::console().writeStandardError(line.data(), line.size());
    std::exit(kOutputFailedStatus);
}

}  // namespace

void abandonReport() { platform::abandonReplacement(report); }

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

void flushBeforeWait() {
    flushPlain();
    if (recordOnStandardOutput && (std::fflush(stdout) != 0 || std::ferror(stdout))) recordFailed();
    if (report.asItGoes && report.stream != nullptr && std::fflush(report.stream) != 0) {
        noteError();
        failedNow();
    }
}


void closeReport() {
    if (recordOnStandardOutput && (recordError != 0 || std::fflush(stdout) != 0 || std::ferror(stdout)))
        recordFailed();
    if (report.stream == nullptr) return;
    if (firstError != 0) failedNow();
    std::string reason;
    if (!platform::completeReplacement(report, reason)) failed(reason);
}

}  // namespace console
