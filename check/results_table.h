// The results table: one row a run, to compare designs, in CSV (RFC 4180:
// fields separated by commas, quoted where they hold a comma or a quote,
// lines ending in CR LF), made from the run's record with the digits the
// dialogue printed, decimal point and all.
#pragma once

#include <string>

#include "check/run_record.h"

namespace check {

// The table's first line: the names of its columns, with their units.
std::string resultsHeader();
// The run's row: the answers used, CD, W, V, L, T, T', Ltot and the
// verdicts; for a run without results, what it has and why it stopped.
std::string resultsRow(const RunRecord& record);

}  // namespace check
