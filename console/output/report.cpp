/*
 * Copies what is printed to as many as three receivers: the report's file, standard output's
 * record, and the bytes kept for the relazione. A failed write is only noted while printing goes
 * on; flushBeforeWait and closeReport later turn it into the end of the program. Report and
 * relazione are written as replacements, so they must be completed to take their file's place, and
 * the ways out through an error abandon them instead. The state is the session's ReportState,
 * where a null stream or a negative descriptor means not open.
 */
#include "console/output/report.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/output/plain_output.h"
#include "console/platform/platform.h"
#include "console/session/session.h"

namespace console {

namespace {

// This session's state: the report's file, through the C library's
// stream (which takes its own lock), standard output's record, the
// relazione.
ReportState& reports() { return session().reports; }

// The first failure wins, since later ones are often its consequences. EIO stands in when errno is
// 0, so that a nonzero firstError always means that a write failed.
void noteError() {
    if (reports().firstError == 0) reports().firstError = errno != 0 ? errno : EIO;
}

// A failed output ends the program: what the plain output gathered goes
// out, then `line` on standard error.
[[noreturn]] void endWith(const std::string& line) {
    // If this flush itself fails, flushPlain ends the program with its own line and `line` is not
    // written; the exit status is the same.
    flushPlain();
    platform::console().writeStandardError(line.data(), line.size());
    std::exit(kOutputFailedStatus);
}

[[noreturn]] void failed(const std::string& reason) {
    endWith("Errore di scrittura del rapporto " + reports().report.path + ": " + reason + "\n");
}

// A file that will not take its place: closed, and the unfinished one taken away.
void drop(platform::ReplacementFile& file) {
    // Closed before it is abandoned; the null stream then makes reportOpen and relazioneOpen stop
    // counting this file, and prevents a second fclose.
    if (file.stream != nullptr) std::fclose(file.stream);
    file.stream = nullptr;
    platform::abandonReplacement(file);
}

// An earlier write of the report failed: the report goes, the program ends.
[[noreturn]] void failedNow() {
    drop(reports().report);
    failed(std::strerror(reports().firstError));
}

// Standard output's record could not be written: the report goes, and the
// program ends as on any failed output.
[[noreturn]] void recordFailed() {
    // The reason is saved before abandonReplacement, whose own system calls could change errno.
    if (reports().recordError == 0) reports().recordError = errno != 0 ? errno : EIO;
    platform::abandonReplacement(reports().report);
    endWith(std::string("Errore di scrittura dell'uscita: ") + std::strerror(reports().recordError) + "\n");
}

}  // namespace

// Unlike drop, it leaves the streams open: the program's thread may be writing to them, and using
// a stream after fclose is undefined.
void abandonReport() {
    platform::abandonReplacement(reports().report);
    platform::abandonReplacement(reports().relazione);
}

bool openReport(const char* path, std::string& reason) {
    return platform::beginReplacement(path, reports().report, reason);
}

void keepRecordOnStandardOutput() { reports().recordOnStandardOutput = true; }

bool reportOpen() { return reports().report.stream != nullptr || reports().recordOnStandardOutput || relazioneOpen(); }

void writeReport(const char* bytes, size_t length) {
    if (!reportOpen()) return;
    // The relazione keeps the console's own bytes, before the conversion to the user's encoding
    // that the other two receive.
    if (relazioneOpen()) reports().kept.append(bytes, length);
    std::string text;
    platform::appendAsUserText(text, bytes, length);
    if (reports().report.stream != nullptr &&
        std::fwrite(text.data(), 1, text.size(), reports().report.stream) != text.size())
        noteError();
    if (reports().recordOnStandardOutput && std::fwrite(text.data(), 1, text.size(), stdout) != text.size() &&
        reports().recordError == 0)
        reports().recordError = errno != 0 ? errno : EIO;
}

void flushRecord() {
    // The result can be ignored here: a failed flush sets stdout's error indicator, which
    // flushBeforeWait and closeReport test.
    if (reports().recordOnStandardOutput) std::fflush(stdout);
}

void flushBeforeWait() {
    flushPlain();
    // ferror also finds a write that failed earlier inside fwrite, after which fflush may have
    // nothing left to write and succeed.
    if (reports().recordOnStandardOutput && (std::fflush(stdout) != 0 || std::ferror(stdout))) recordFailed();
    if (reports().report.asItGoes && reports().report.stream != nullptr && std::fflush(reports().report.stream) != 0) {
        // Noted first, because failedNow takes its message from firstError.
        noteError();
        failedNow();
    }
}

void closeReport() {
    if (reports().recordOnStandardOutput &&
        (reports().recordError != 0 || std::fflush(stdout) != 0 || std::ferror(stdout)))
        recordFailed();
    if (reports().report.stream == nullptr) return;
    // After a failed write the new file lacks some of its bytes, so it must not replace the old
    // one, even if completing it would succeed.
    if (reports().firstError != 0) failedNow();
    std::string reason;
    if (!platform::completeReplacement(reports().report, reason)) failed(reason);
}

bool openRelazione(const char* path, std::string& reason) {
    return platform::beginReplacement(path, reports().relazione, reason);
}

bool relazioneOpen() { return reports().relazione.stream != nullptr; }

// Filled only while the relazione is open: text printed before openRelazione is not in it.
const std::string& reportSoFar() { return reports().kept; }

std::string asShownUtf8(const std::string& bytes) {
    std::string shown;
    platform::appendAsUtf8(shown, bytes.data(), bytes.size());
    return shown;
}

void closeRelazione(const std::string& text) {
    if (!relazioneOpen()) return;
    std::string reason;
    if (std::fwrite(text.data(), 1, text.size(), reports().relazione.stream) != text.size()) {
        // Taken before drop, since fclose may change errno.
        reason = std::strerror(errno != 0 ? errno : EIO);
        drop(reports().relazione);
    } else if (platform::completeReplacement(reports().relazione, reason)) {
        return;
    }
    endWith("Errore di scrittura della relazione " + reports().relazione.path + ": " + reason + "\n");
}

void abandonRelazione() { drop(reports().relazione); }

bool openResults(const char* path, std::string& reason) {
    reports().results = platform::openForAppend(path, reason);
    reports().resultsPath = path;
    return reports().results >= 0;
}

bool resultsOpen() { return reports().results >= 0; }

void closeResults(const std::string& header, const std::string& row) {
    if (!resultsOpen()) return;
    std::string reason;
    const int fd = reports().results;
    // Cleared before the write, so that a second call finds nothing open and cannot add the row
    // twice.
    reports().results = -1;
    if (!platform::appendRow(fd, header, row, reason))
        endWith("Errore di scrittura dei risultati " + reports().resultsPath + ": " + reason + "\n");
}

}  // namespace console
