// The grit chamber check: the whole dialogue, from the banner to the exit.
#pragma once

#include "check/run_record.h"

namespace check {

// The credit line of the banner (43 characters).
inline constexpr char kCreditLine[] = "A cura degli sviluppatori, guida: README.md";

// Runs the dialogue once and gives the exit status: 0 after the last
// pause; 1 when redirected input ends before every answer of the data (Q,
// u, the sections, D and GS) was given: at once when the section check
// still needs dimensions, after the last pause otherwise.
int runCheckDialogue(RunRecord* record = nullptr);

// Runs the dialogue and ends the program with its status, the relazione
// (where one is asked for) written first, naming `program` (its name and
// version).
[[noreturn]] void runCheck(const char* program);

}  // namespace check
