/*
 * Runs the dialogue that checks a longitudinal grit chamber: it asks for the data, evaluates the
 * formulas, prints the results and ends the process with a status. One Quantities object carries
 * the values from step to step, while a RunRecord gathers the answers, the printed figures and the
 * transcript positions beside it. The steps depend on their order: the section check fixes H and
 * A, the drag iteration gives W, and V, L, T and T' follow from them before L is shortened. The
 * record then feeds the closing documents.
 */
#include "check/grit_chamber.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "check/hydraulics.h"
#include "check/prompts.h"
#include "check/relazione.h"
#include "check/results_table.h"
#include "console/console_layer.h"
#include "console/input/input_source.h"
#include "console/input/number_input.h"
#include "console/output/plain_output.h"
#include "console/output/print.h"
#include "console/output/report.h"

namespace check {

namespace {

// sizeof also counts the terminating zero, hence the subtraction.
static_assert(sizeof kCreditLine - 1 == 43, "the credit line has 43 characters");

// The PrintMask values the check uses: 16 with nothing after the item, with a
// new line (17), or with a move to the next print zone (18).
constexpr int kThen = console::kNoEffect;
constexpr int kLine = console::kNoEffect | console::kEndLine;
constexpr int kZone = console::kNoEffect | console::kNextZone;

// Also the size of the array in iterateDrag that holds the earlier CD values, so both change
// together.
constexpr int kDragPassLimit = 100;

void say(const char* literal, int mask) { console::printText(literal, std::strlen(literal), mask); }

void rule(int underscores, int mask) {
    // The count must not be negative: the cast to size_t would turn it into a huge length.
    std::string line(size_t(underscores), '_');
    console::printText(line.data(), line.size(), mask);
}

void show(float value, int mask) { console::printSingle(value, mask); }

// The digits the dialogue prints for `value`.
Printed printed(float value) {
    std::string text = console::singleText(value);
    // Drops the blank that stands where a minus sign would, so " 0.3" is kept as "0.3" and a
    // negative number stays as it is.
    if (!text.empty() && text[0] == ' ') text.erase(0, 1);
    return Printed{value, text};
}

// Where the transcript stands now, for the record's spans.
size_t here() { return console::reportSoFar().size(); }

// Appends exactly one Answer per call, which checkSection relies on for its indices. The record
// keeps the address of the prompt, so the prompt must outlive it.
void ask(RunRecord& record, const Prompt& prompt, float& target) {
    console::inputLine(prompt.text, std::strlen(prompt.text), -1, -1);
    std::string used;
    console::readSingle(target, &used);
    record.answers.push_back(Answer{&prompt, used, printed(target)});
}

// Reads a line as ask does but adds no Answer, so pauses never shift the indices of the data.
void pause(const char* prompt) {
    float ignored = 0;
    console::inputLine(prompt, std::strlen(prompt), 0, -1);
    console::readSingle(ignored);
}

// Every quantity of the check; all hold 0 until first set.
struct Quantities {
    float Q = 0, u = 0, B = 0, H = 0, A = 0, QA = 0, D = 0, GS = 0;
    float CD = 0, W = 0, RE = 0, CDP = 0, V = 0, T = 0, L = 0, Tp = 0, Ltot = 0;
};

void showBanner() {
    console::clearScreen();
    rule(66, kLine);
    say("Programma per la verifica di un dissabbiatore longitudinale ideale", kLine);
    say("Con l'impostazione elementare", kLine);
    say(kCreditLine, kLine);
    say(" ", kLine);
    rule(28, kLine);
}

// Asks for B and H until Q/A no longer exceeds u. False when redirected
// input ran out while dimensions were still needed.
bool checkSection(Quantities& q, RunRecord& record) {
    rule(59, kLine);
    record.sectionScreen.from = here();
    say("Verifica della velocita' nella sezione di riduzione Q/A < u", kLine);
    record.sectionScreen.to = here();
    // A is still 0 on the first test, so a positive Q gives an infinite Q/A and the dimensions are
    // asked for at least once. With Q = 0 the quotient is 0/0, which exceeds nothing, and the loop
    // is skipped.
    while (sectionTooFast(q.Q, q.A, q.u)) {
        if (console::inputExhausted()) return false;
        SectionCheck check;
        // The index the next answer will get, so it has to be taken before ask appends it.
        check.width = record.answers.size();
        ask(record, kWidthPrompt, q.B);
        check.depth = record.answers.size();
        ask(record, kDepthPrompt, q.H);
        q.A = usefulArea(q.H, q.B);
        say(" ", kLine);
        q.QA = sectionVelocity(q.Q, q.A);
        // The same unrounded test as the loop condition, not a comparison with the rounded QA, so
        // the printed verdict and the decision to ask again agree. With Q = 150 and u = 0.3, 0.5 x
        // 0.5 gives 0.6 and is refused; 1.3 x 0.7 gives about 0.165 and is accepted.
        bool tooFast = sectionTooFast(q.Q, q.A, q.u);
        check.velocity = printed(q.QA);
        check.accepted = !tooFast;
        check.verdict.from = here();
        say("Q/A=", kThen);
        show(q.QA, kThen);
        say(tooFast ? " m/s > u=" : " m/s < u=", kThen);
        show(q.u, kThen);
        say(tooFast ? " m/s, cambia le dimensioni" : " m/s, verifica soddisfatta", kLine);
        check.verdict.to = record.sectionScreen.to = here();
        record.sections.push_back(check);
    }
    say(" ", kLine);
    rule(55, kLine);
    return true;
}

// Iterates CD until two successive values agree within 0.005, one table row
// a pass, each pass's CD kept in `passes`. False when CD does not settle:
// it returns to a value it had, or 100 passes go by.
bool iterateDrag(Quantities& q, RunRecord& record) {
    console::clearScreen();
    // The starting value goes into CDP because every pass begins by copying CDP into CD.
    q.CDP = 0.4f;
    rule(37, kLine);
    say("Calcolo iterativo del coefficiente CD", kLine);
    say(" ", kLine);
    record.dragTable.from = here();
    say("CD", kZone);
    say("W", kZone);
    say("RE", kZone);
    say("CDP", kLine);
    float earlier[kDragPassLimit];
    for (int pass = 0;; ++pass) {
        q.CD = q.CDP;
        earlier[pass] = q.CD;
        q.W = settlingVelocity(q.D, q.GS, q.CD);
        q.RE = reynoldsNumber(q.D, q.W);
        q.CDP = dragFromReynolds(q.RE);
        show(q.CD, kZone);
        show(q.W, kZone);
        show(q.RE, kZone);
        show(q.CDP, kLine);
        record.drag.push_back(DragPass{printed(q.CD), printed(q.W), printed(q.RE), printed(q.CDP)});
        record.dragTable.to = here();
        // In the worked example 2.035797 to 2.041453 differs by 0.005656 and goes on; 2.041453 to
        // 2.043154 differs by 0.001701 and ends the seventh pass. This test comes before the
        // search below, which would take a CDP equal to the current CD for a cycle.
        if (!dragStillChanging(q.CD, q.CDP)) return true;
        // D and GS are fixed, so the next CDP depends on CD alone: an exact repeat would run
        // through the same values forever.
        for (int i = 0; i <= pass; ++i)
            if (earlier[i] == q.CDP) return false;
        // Leaves after index 99, before the next pass could write past the end of the array.
        if (pass + 1 == kDragPassLimit) return false;
    }
}

void showResults(const Quantities& q, RunRecord& record) {
    console::clearScreen();
    rule(73, kLine);
    record.velocities.from = here();
    say("W=", kThen);
    show(q.W, kThen);
    say(" m/s", kZone);
    say("U=", kThen);
    show(q.u, kThen);
    say(" m/s", kZone);
    say("V=", kThen);
    show(q.V, kThen);
    say(" m/s", kLine);
    say("T=", kThen);
    show(q.T, kThen);
    say(" sec", kZone);
    say("A=", kThen);
    show(q.A, kThen);
    say(" mq", kLine);
    record.velocities.to = here();
    say(" ", kLine);
    say("LEGENDA:", kLine);
    say("W = velocita' di caduta in acqua ferma", kLine);
    say("U = velocita' media orizzontale", kLine);
    say("V = velocita' di caduta della particella in moto con velocita' U", kLine);
    say("T = tempo di caduta delle particelle (H/V)", kLine);
    say("A = area superficie utile", kLine);
    say(" ", kLine);
    record.firstApproximation.from = here();
    say("Per la lunghezza della zona utile di prima approssimazione L[m]=", kThen);
    show(q.L, kLine);
    say("il tempo di percorrenza T'=L*(Q*A)^-1, e' ", kThen);
    show(q.Tp, kThen);
    say(" s", kLine);
    record.firstApproximation.to = here();
    say(" ", kLine);
    // L and T' are copied now because reduceLength overwrites both.
    record.W = printed(q.W), record.V = printed(q.V), record.T = printed(q.T);
    record.A = printed(q.A), record.firstLength = printed(q.L), record.firstTravelTime = printed(q.Tp);
}

// Shortens L by 0.005 m until T', in whole seconds, no longer exceeds T; it
// also ends when the step no longer changes L.
void reduceLength(Quantities& q) {
    // T is rounded once, as it does not depend on L. In the worked example T = 15.09514 gives 15,
    // and L falls from 4.528543 to 2.553498, where T' = 15.49122 also rounds to 15; the final T'
    // may thus lie slightly above T.
    const int16_t roundedT = roundToInt16(q.T);
    for (;;) {
        q.Tp = travelTime(q.L, q.Q, q.A);
        // A T' that is NaN or beyond the 16-bit range rounds to -32768, which exceeds no value, so
        // the loop ends at once.
        if (!(roundToInt16(q.Tp) > roundedT)) return;
        float shorter = shortenedLength(q.L);
        // Near 200000, neighbouring floats are 1/64 apart and subtracting 0.005 rounds back to the
        // same L; without this exit the loop would not end.
        if (shorter == q.L) return;
        q.L = shorter;
    }
}

// What makes the results verify no chamber, the first quantity that does
// so: a particle that does not settle, or a length or time that is not a
// positive finite number; nullptr when they all mean something.
const char* meaningless(const Quantities& q) {
    // The comparison rejects NaN as well as zero and negatives; isfinite is there for infinity.
    auto positiveFinite = [](float x) { return x > 0 && std::isfinite(x); };
    if (q.V <= 0) return "V <= 0, la particella non sedimenta";
    // Reached only with a positive V or a NaN, since NaN fails the test above too; only the NaN is
    // reported here.
    if (!(q.V > 0)) return "V non e' un numero, la particella non sedimenta";
    if (!positiveFinite(q.T)) return "T non e' un tempo positivo e finito";
    if (!positiveFinite(q.L)) return "L non e' una lunghezza positiva e finita";
    if (!positiveFinite(q.Tp)) return "T' non e' un tempo positivo e finito";
    if (!positiveFinite(q.Ltot)) return "Ltot non e' una lunghezza positiva e finita";
    return nullptr;
}

}  // namespace

int runCheckDialogue(RunRecord* kept) {
    RunRecord ignored;
    // Lets the steps fill a record unconditionally, even when the caller wants none.
    RunRecord& record = kept != nullptr ? *kept : ignored;
    Quantities q;
    showBanner();
    ask(record, kInflowPrompt, q.Q);
    ask(record, kReductionPrompt, q.u);
    if (!checkSection(q, record)) {
        record.ending = "Dati in ingresso esauriti: la verifica della sezione non e' soddisfatta";
        console::reportError(record.ending.c_str());
        return 1;
    }
    ask(record, kDiameterPrompt, q.D);
    ask(record, kWeightPrompt, q.GS);
    // The pauses that follow are not data: only the answers so far count.
    record.answersMissing = console::inputRanOut();

    // A CD that does not settle changes only the message and the record; the dialogue goes on with
    // the W of the last pass.
    record.settled = iterateDrag(q, record);
    say(" ", kLine);
    if (record.settled) {
        pause("CONVERGENZA RAGGIUNTA, PREMI INVIO PER CONTINUARE");
    } else {
        say("CONVERGENZA NON RAGGIUNTA: il coefficiente CD non si stabilizza", kLine);
        pause("PREMI INVIO PER CONTINUARE");
    }
    // V comes first because L and T divide by it, and T' needs L. In the worked example V =
    // 0.08741221 - 0.3 / 7.31 = 0.04637253, then L = 0.21 / V = 4.528543.
    q.V = movingSettlingVelocity(q.W, q.u, q.H);
    q.L = firstLength(q.u, q.H, q.V);
    q.T = settlingTime(q.H, q.V);
    q.Tp = travelTime(q.L, q.Q, q.A);

    showResults(q, record);
    pause("PREMI INVIO PER CONTINUARE");
    say(" ", kLine);

    reduceLength(q);
    // Must follow the shortening: 0.7 + 2.553498 gives 3.253498.
    q.Ltot = totalLength(q.H, q.L);
    record.shortened.from = here();
    say("Per L=", kThen);
    show(q.L, kThen);
    say(" m, T'=", kThen);
    show(q.Tp, kThen);
    say(" s > T=", kThen);
    show(q.T, kThen);
    say(" s", kLine);
    record.shortened.to = here();
    rule(73, kLine);
    say("La lunghezza totale del dissabbiatore Ltot=L+H e' quindi", kThen);
    show(q.Ltot, kThen);
    say(" m", kLine);
    record.L = printed(q.L), record.travelTime = printed(q.Tp), record.Ltot = printed(q.Ltot);
    say(" ", kLine);
    pause("PREMI INVIO PER USCIRE");
    if (record.answersMissing) {
        record.ending = "Dati in ingresso esauriti: mancano risposte";
        console::reportError(record.ending.c_str());
        return 1;
    }
    // Set before the results are judged, so runCheck still writes the relazione for meaningless
    // ones although the status is 1.
    record.resultsReached = true;
    if (const char* reason = meaningless(q)) {
        record.meaningless = record.ending = std::string("Risultato senza significato fisico: ") + reason;
        console::reportError(record.meaningless.c_str());
        return 1;
    }
    return 0;
}

void runCheck(const char* program) {
    // Taken before the dialogue, so the relazione bears the time the run began, however long the
    // answers take.
    const std::time_t started = std::time(nullptr);
    RunRecord record;
    int status = runCheckDialogue(&record);
    console::settleEnding();
    console::flushPlain();
    if (console::relazioneOpen()) {
        if (record.resultsReached)
            console::closeRelazione(relazione(console::reportSoFar(), record, program, runDate(started)));
        else
            console::abandonRelazione();
    }
    // Unlike the relazione, the results row is handed over even when the dialogue stopped early.
    console::closeResults(resultsHeader(), resultsRow(record));
    console::closeReport();
    // std::exit does not unwind this function, so whatever must be written is closed explicitly
    // before it.
    std::exit(status);
}

}  // namespace check
