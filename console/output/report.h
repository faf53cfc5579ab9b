// The report: a file that receives the dialogue as the screen shows it, as
// plain text: every printed item with the print zones of an 80-column line,
// every prompt with the answer as it was used, the three screens one after
// the other (a clear writes nothing to it), lines ending in CR LF.
#pragma once

#include <cstddef>
#include <string>

namespace console {

// Creates (or empties) the report file; false, with the system's reason,
// when it cannot.
bool openReport(const char* path, std::string& reason);
bool reportOpen();
void writeReport(const char* bytes, size_t length);
// Writes out what the report has gathered; from any thread.
void flushReport();
// Closes the report; a failure, of this or of any earlier write, ends the
// program with one line on standard error and status 2.
void closeReport();

}  // namespace console
