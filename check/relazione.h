// The relazione: the calculation report of one check, an HTML document in
// Italian to attach to a design. It is made from the run's report (the
// dialogue as -r writes it), so that every number in it is the
// transcript's own text, and from the run's outcome, which gives the
// drawings their proportions. It carries no script and asks for nothing:
// style and drawings (SVG) are inline, and every byte that came from the
// user's answers is text.
#pragma once

#include <ctime>
#include <string>

#include "check/grit_chamber.h"

namespace check {

// The document for a run that reached its results: `report` is the
// report's bytes as the console has them, `program` the program's name and
// version, `date` when the run began.
std::string relazione(const std::string& report, const RunRecord& record, const char* program,
                      const std::string& date);

// A run's date and time as the relazione gives them ("25/12/2026, ore 16:20").
std::string runDate(std::time_t when);

}  // namespace check
