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
// The relazione's file, and the report as the console has it, for it.
platform::ReplacementFile relazione;
std::string kept;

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

void abandonReport() {
    platform::abandonReplacement(report);
    platform::abandonReplacement(relazione);
}

bool openReport(const char* path, std::string& reason) { return platform::beginReplacement(path, report, reason); }

void keepRecordOnStandardOutput() { recordOnStandardOutput = true; }

bool reportOpen() { return report.stream != nullptr || recordOnStandardOutput || relazioneOpen(); }

void writeReport(const char* bytes, size_t length) {
    if (!reportOpen()) return;
    if (relazioneOpen()) kept.append(bytes, length);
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

bool openRelazione(const char* path, std::string& reason) {
    return platform::beginReplacement(path, relazione, reason);
}

bool relazioneOpen() { return relazione.stream != nullptr; }

const std::string& reportSoFar() { return kept; }

std::string asShownUtf8(const std::string& bytes) {
    std::string shown;
    platform::appendAsUtf8(shown, bytes.data(), bytes.size());
    return shown;
}

void closeRelazione(const std::string& text) {
    if (!relazioneOpen()) return;
    std::string reason;
    if (std::fwrite(text.data(), 1, text.size(), relazione.stream) != text.size()) {
        reason = std::strerror(errno != 0 ? errno : EIO);
        std::fclose(relazione.stream);
        relazione.stream = nullptr;
        platform::abandonReplacement(relazione);
    } else if (platform::completeReplacement(relazione, reason)) {
        return;
    }
    flushPlain();
    std::string line = "Errore di scrittura della relazione " + relazione.path + ": " + reason + "\n";
    platform::console().writeStandardError(line.data(), line.size());
    std::exit(kOutputFailedStatus);
}

void abandonRelazione() {
    if (relazione.stream != nullptr) std::fclose(relazione.stream);
    relazione.stream = nullptr;
    platform::abandonReplacement(relazione);
}

}  // namespace console
