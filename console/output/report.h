// The report: a file that receives the dialogue as the screen shows it, as
// plain text in the user's encoding: every printed item with the print
// zones of an 80-column line, every prompt with the answer as it was used,
// the three screens one after the other (a clear writes nothing to it),
// lines ending in CR LF. It takes the file's place at the end of a whole
// run only: a run that does not end leaves the file as it was (the shell's
// `>` rules, platform.h: ReplacementFile).
#pragma once

#include <cstddef>
#include <string>

namespace console {

// Begins the report beside its file; false, with the system's reason,
// when it cannot.
bool openReport(const char* path, std::string& reason);
// Standard output also receives the report, for a dialogue shown on the
// terminal beside it; a failure to write it ends the program as a failed
// output does.
void keepRecordOnStandardOutput();
// Writes out what standard output's record has gathered; from any thread.
void flushRecord();
// Before the program waits for input: what the redirected output, the
// record and a report that is no regular file have gathered goes out, and
// a failure to write any of them ends the program at once (status 2).
void flushBeforeWait();
// Whether anything receives the report: its file, standard output's
// record, or the relazione, which keeps it.
bool reportOpen();
void writeReport(const char* bytes, size_t length);
// The program ends before the run does: the report and the relazione are
// dropped, and their files stay as they were; from any thread.
void abandonReport();

// The relazione (the calculation report, an HTML document): its file is
// taken as the report's is, refused for the same reasons, and takes the
// file's place only when the check reached its results.
bool openRelazione(const char* path, std::string& reason);
bool relazioneOpen();
// The report's bytes so far, as the console has them (the relazione holds
// the whole report at its end).
const std::string& reportSoFar();
// Console bytes as the console shows them, in UTF-8.
std::string asShownUtf8(const std::string& bytes);
// Puts `text` in the relazione's place; a failure ends the program with
// one line on standard error and status 2.
void closeRelazione(const std::string& text);
// A check that gave no results: the relazione's file stays as it was.
void abandonRelazione();
// The results table (--risultati): its file opened now, as the shell's
// `>>` opens it, refused where `>>` would be; false with the reason.
bool openResults(const char* path, std::string& reason);
bool resultsOpen();
// Adds the run's row, and the header to an empty file, in one write; a
// failure ends the program with one line on standard error and status 2.
void closeResults(const std::string& header, const std::string& row);

// Puts the whole report in its file's place; a failure, of this or of any
// earlier write, ends the program with one line on standard error and
// status 2.
void closeReport();

}  // namespace console
