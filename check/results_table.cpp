/*
 * Builds the CSV header and the row of one run. resultsHeader() and resultsRow() each list sixteen
 * fields and hand them to line(), which joins them through appendField(). The two lists match by
 * position alone, so a new column must take the same place in both.
 */
#include "check/results_table.h"

#include <vector>

#include "check/prompts.h"

namespace check {

namespace {

// One field added to a line, quoted where it must be.
void appendField(std::string& line, const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) {
        line.append(text);
        return;
    }
    // Inner quotes are doubled, so a"b is written as "a""b".
    line.push_back('"');
    for (char c : text) {
        if (c == '"') line.push_back('"');
        line.push_back(c);
    }
    line.push_back('"');
}

// An empty field still gets its comma, so later columns keep their place.
std::string line(const std::vector<std::string>& fields) {
    std::string text;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) text.push_back(',');
        appendField(text, fields[i]);
    }
    text.append("\r\n");
    return text;
}

}  // namespace

std::string resultsHeader() {
    return line({"Q [l/s]", "u [m/s]", "B [m]", "H [m]", "D [mm]", "GS [kN/m^3]", "CD", "W [m/s]", "V [m/s]", "L [m]",
                 "T [s]", "T' [s]", "Ltot [m]", "sezione", "convergenza", "esito"});
}

std::string resultsRow(const RunRecord& r) {
    // The last section checked decides the verdict.
    const bool sectionChecked = !r.sections.empty() && r.sections.back().accepted;
    const bool dragDone = !r.drag.empty();
    // Without usable results, W to Ltot stay blank and the last column gives the run's ending
    // line.
    const bool results = r.resultsReached && r.meaningless.empty();
    std::vector<std::string> row = {
        r.answered(kInflowPrompt).text, r.answered(kReductionPrompt).text, r.answered(kWidthPrompt).text,
        r.answered(kDepthPrompt).text,  r.answered(kDiameterPrompt).text,  r.answered(kWeightPrompt).text,
        dragDone ? r.drag.back().CD.text : "",
        results ? r.W.text : "",      results ? r.V.text : "",       results ? r.L.text : "",
        results ? r.T.text : "",      results ? r.travelTime.text : "", results ? r.Ltot.text : "",
        r.sections.empty() ? "" : sectionChecked ? "soddisfatta" : "non soddisfatta",
        !dragDone ? "" : r.settled ? "raggiunta" : "non raggiunta",
        results ? "verifica conclusa" : r.ending,
    };
    return line(row);
}

}  // namespace check
