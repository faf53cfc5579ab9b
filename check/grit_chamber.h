// The grit chamber check: the whole dialogue, from the banner to the exit.
#pragma once

#include <string>
#include <vector>

namespace check {

// What a run of the dialogue leaves for the relazione, beside its report.
struct Outcome {
    bool resultsReached = false;  // every answer given, the results computed
    std::string meaningless;      // the line that says a result means nothing, or ""
    std::vector<float> dragPasses;  // CD at each pass of the drag iteration
    bool settled = false;         // the iteration converged
    float B = 0, H = 0, L = 0, Ltot = 0;  // the section and the lengths, in metres
};

// The credit line of the banner (43 characters).
inline constexpr char kCreditLine[] = "A cura degli sviluppatori, guida: README.md";

// Runs the dialogue once and gives the exit status: 0 after the last
// pause; 1 when redirected input ends before every answer of the data (Q,
// u, the sections, D and GS) was given: at once when the section check
// still needs dimensions, after the last pause otherwise.
int runCheckDialogue(Outcome* outcome = nullptr);

// Runs the dialogue and ends the program with its status, the relazione
// (where one is asked for) written first, naming `program` (its name and
// version).
[[noreturn]] void runCheck(const char* program);

}  // namespace check
