// The record of one run of the dialogue, kept as it goes: each answer as it
// was used (its text and its value), each section check and its outcome,
// each pass of the drag iteration, each result with the digits the dialogue
// printed for it, and where each of the dialogue's screens stands in its
// transcript. Every output beside the transcript (the relazione, the
// results table) is made from it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "check/prompts.h"

namespace check {

// Bytes [from, to) of the transcript as the console keeps it for the
// relazione (empty where it keeps none): whole lines, as printed.
struct Span {
    size_t from = 0, to = 0;
};

// A number as the check computed it, and the digits the dialogue printed
// for it ("%.7g", without the blank before a value that is not negative).
struct Printed {
    float value = 0;
    std::string text;
};

// An answer: the prompt it answered, the answer as it was used (the edited
// line, or the field of a stream, console bytes), and the value read.
struct Answer {
    const Prompt* prompt = nullptr;
    std::string typed;
    Printed value;
};

// One section check: its answers (indices into the answers), Q/A and
// whether the section was accepted, and the line that said so.
struct SectionCheck {
    size_t width = 0, depth = 0;
    Printed velocity;
    bool accepted = false;
    Span verdict;
};

// One pass of the drag iteration, one row of its table.
struct DragPass {
    Printed CD, W, RE, CDP;
};

struct RunRecord {
    std::vector<Answer> answers;
    std::vector<SectionCheck> sections;
    Span sectionScreen;  // from the section check's heading to its last verdict

    std::vector<DragPass> drag;
    bool settled = false;  // the iteration converged
    Span dragTable;        // the table's header and rows

    bool resultsReached = false;  // every answer given, the results computed
    bool answersMissing = false;  // an answer was never given (a stream ran out)
    std::string meaningless;      // the line that says a result means nothing, or ""
    std::string ending;           // the line the run ended with on standard error, or ""
    Printed W, V, T, A;           // the results screen (its U is the answer u)
    Printed firstLength, firstTravelTime;
    Printed L, travelTime, Ltot;  // after the length is shortened
    Span velocities;              // the results screen's lines of W, U, V, T and A
    Span firstApproximation;      // its lines of the first L and its T'
    Span shortened;               // the line of the L found

    // The last answer to `prompt` as read (the accepted section's B and H);
    // 0 with no digits where it was never given.
    const Printed& answered(const Prompt& prompt) const {
        static const Printed never;
        for (size_t i = answers.size(); i-- > 0;)
            if (answers[i].prompt == &prompt) return answers[i].value;
        return never;
    }
};

}  // namespace check
