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
bool reportOpen();
void writeReport(const char* bytes, size_t length);
// The program ends before the run does: the report is dropped, and the
// file stays as it was; from any thread.
void abandonReport();
// Puts the whole report in its file's place; a failure, of this or of any
// earlier write, ends the program with one line on standard error and
// status 2.
void closeReport();

}  // namespace console
