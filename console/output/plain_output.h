// Standard output when it is not a console: the bytes of the dialogue,
// unchanged, gathered and written in large blocks.
//
// What is gathered is written out before the program may wait for input,
// before a message goes to standard error (so that both streams keep their
// order when they are one), and when the program ends, a notification
// included. A write that fails ends the program: one line on standard error
// with the system's reason, and exit status 2.
#pragma once

#include <cstddef>

namespace console {

inline constexpr int kOutputFailedStatus = 2;

void writePlain(const char* bytes, size_t length);
// Writes out what is gathered; a failure ends the program.
void flushPlain();
// Writes out what is gathered, from any thread, for a program that is about
// to end: a failure is not reported (the program's status already says that
// it did not finish), and a write of the program's own thread that does not
// end (an output nobody reads) is waited for only half a second.
void flushPlainBeforeEnd();
// Drops what is gathered (tests, between cases).

}  // namespace console
