// The grit chamber check: its formulas, and the dialogue on the in-memory
// console, typed and redirected.
#include <cmath>
#include <cstdio>
#include <limits>

#include "check/grit_chamber.h"
#include "check/hydraulics.h"
#include "tests/unit/console_fixture.h"

using namespace check;

TEST(Hydraulics, RoundingToA16BitInteger) {
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        float value;
        int16_t rounded;
    } cases[] = {
        {15.49122f, 15},         {15.5f, 16},         {14.5f, 14},         {-2.5f, -2},   {32767.4f, 32767},
        {32767.5f, -32768},      {-32768.4f, -32768}, {-32769.0f, -32768}, {inf, -32768}, {-inf, -32768},
        {std::nanf(""), -32768},
    };
    for (const auto& c : cases) EXPECT_EQ(roundToInt16(c.value), c.rounded) << c.value;
}

TEST(Hydraulics, DragCoefficientFromTheReynoldsNumber) {
    EXPECT_EQ(dragFromReynolds(1000.0f), 0.4f);
    EXPECT_EQ(dragFromReynolds(9309.054f), 0.4f);
    EXPECT_EQ(dragFromReynolds(1.0f), 18.5f);
    EXPECT_EQ(dragFromReynolds(0.5f), 48.0f);
    EXPECT_EQ(dragFromReynolds(0.0f), std::numeric_limits<float>::infinity());
    EXPECT_TRUE(std::isnan(dragFromReynolds(std::nanf(""))));
    EXPECT_NEAR(dragFromReynolds(999.99994f), 0.2932, 1e-4) << "just below 1000 the rule gives less than 0.4";
}

// The iteration stops when two coefficients differ by 0.005 or less: a
// difference of exactly the tolerance stops it, the next single above it
// does not; a NaN stops it too.
TEST(Hydraulics, TheDragIterationStopsAtTheTolerance) {
    const float tolerance = 0.005f, above = std::nextafter(tolerance, 1.0f);
    const struct {
        float drag, next;
        bool changing;
    } cases[] = {
        {tolerance, 0.0f, false},     {0.0f, tolerance, false},     {above, 0.0f, true},
        {0.0f, -above, true},         {1.0f, 1.005f, false},        {2.041453f, 2.043154f, false},
        {2.035797f, 2.041453f, true}, {std::nanf(""), 1.0f, false},
    };
    for (const auto& c : cases) EXPECT_EQ(dragStillChanging(c.drag, c.next), c.changing) << c.drag << " " << c.next;
}

TEST(Hydraulics, TheSectionTestUsesTheUnroundedQuotient) {
    EXPECT_FALSE(sectionTooFast(300.0f, 1.0f, 0.3f));
    // 0.15 / 0.49999997 lies above the single 0.3 but rounds to it.
    const float area = usefulArea(0.49999997f, 1.0f);
    EXPECT_EQ(sectionVelocity(150.0f, area), 0.3f);
    EXPECT_TRUE(sectionTooFast(150.0f, area, 0.3f));
    // 1 / 1 is 1 exactly, but 0.001 is a double a little above 1/1000, and
    // only the extended format keeps its product with 1000 above 1.
    EXPECT_TRUE(sectionTooFast(1000.0f, 1.0f, 1.0f));
}

std::string shown(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.7g", double(value));
    return text;
}

TEST(Hydraulics, WorkedExampleFirstPass) {
    const float w = settlingVelocity(0.45f, 26.0f, 0.4f);
    const float re = reynoldsNumber(0.45f, w);
    EXPECT_EQ(shown(w), "0.1974749");
    EXPECT_EQ(shown(re), "88.86368");
    EXPECT_EQ(shown(dragFromReynolds(re)), "1.25296");
    EXPECT_EQ(shortenedLength(146991.3f), 146991.3f) << "0.005 no longer shortens such a length";
}

class CheckDialogueTest : public ConsoleTest {
protected:
    void answer(const std::string& line) {
        type(line);
        pressEnter();
    }
};

TEST_F(CheckDialogueTest, WorkedExampleTypedAtTheConsole) {
    for (const char* line : {"150", "0.3", "0.5", "0.5", "1.3", "0.7", "0.45", "26", "", ""}) answer(line);
    int pauses = 0;
    // The last pause: look at the screen before answering it.
    con.onIdle = [&](platform::MemoryConsole& c) {
        if (pauses++ > 0) return;
        EXPECT_EQ(c.rowText(16), "Per L= 2.553498 m, T'= 15.49122 s > T= 15.09514 s");
        EXPECT_EQ(c.rowText(18), "La lunghezza totale del dissabbiatore Ltot=L+H e' quindi 3.253498 m");
        EXPECT_EQ(c.rowText(20), "PREMI INVIO PER USCIRE");
        answer("");
    };
    EXPECT_EQ(runCheckDialogue(), 0);
    EXPECT_EQ(con.rowText(0), std::string(73, '_'));
    EXPECT_EQ(con.rowText(1), "W= 0.08741221 m/s           U= 0.3 m/s    V= 0.04637253 m/s");
    EXPECT_EQ(con.rowText(2), "T= 15.09514 sec             A= 0.91 mq");
    EXPECT_EQ(con.rowText(11), "Per la lunghezza della zona utile di prima approssimazione L[m]= 4.528543");
    EXPECT_EQ(con.rowText(12), "il tempo di percorrenza T'=L*(Q*A)^-1, e'  27.47316 s");
    EXPECT_EQ(con.rowText(14), "PREMI INVIO PER CONTINUARE");
    EXPECT_EQ(con.cursor().y, 21);
}

TEST_F(CheckDialogueTest, TypedPromptsEndWithAQuestionMark) {
    answer("0");
    int seen = 0;
    con.onIdle = [&](platform::MemoryConsole& c) {
        if (seen++ == 0) {
            EXPECT_EQ(c.rowText(6), "Portata in ingresso Q[l/s]=? 0");
            EXPECT_EQ(c.rowText(7), "Velocita' di riduzione da garantire (0.30-0.50 m/s), u[m/s]=?");
        }
        answer("");
    };
    EXPECT_EQ(runCheckDialogue(), 1) << "Q = 0: the results mean nothing";
}

// Answers within the prompts' ranges can still verify no chamber: the
// transcript is as it is, and after the last pause one line says which
// quantity means nothing, with status 1.
TEST_F(CheckDialogueTest, ResultsThatMeanNothingEndWithStatusOne) {
    con.inputIsConsole = false;
    con.outputIsConsole = false;
    const struct {
        const char* answers;
        const char* message;
    } cases[] = {
        {"10 0.5 1 0.1 0.4 25", "V <= 0, la particella non sedimenta"},
        {"0 0.3 0.45 26", "T non e' un tempo positivo e finito"},  // Q = 0 skips the section check
        {"150 0.3 -1.3 0.7 0.45 26", "T' non e' un tempo positivo e finito"},
    };
    for (const auto& c : cases) {
        fresh();
        con.clearInput();
        con.errorOutput.clear();
        con.rawOutput.clear();
        con.queueStdin(std::string(c.answers) + "\n\n\n\n");
        EXPECT_EQ(runCheckDialogue(), 1) << c.answers;
        EXPECT_EQ(con.errorOutput, std::string("Risultato senza significato fisico: ") + c.message + "\n");
        EXPECT_NE(con.rawOutput.find("La lunghezza totale del dissabbiatore"), std::string::npos)
            << "the whole transcript";
    }
}

TEST_F(CheckDialogueTest, RedirectedInputThatEndsInTheSectionCheck) {
    con.inputIsConsole = false;
    con.outputIsConsole = false;
    con.queueStdin("150\n0.3\n0.5\n");
    EXPECT_EQ(runCheckDialogue(), 1);
    EXPECT_EQ(con.errorOutput, "Dati in ingresso esauriti: la verifica della sezione non e' soddisfatta\n");
    EXPECT_NE(con.rawOutput.find("cambia le dimensioni"), std::string::npos);
}

// The relazione's method states each formula as the program computes it:
// each, evaluated in double from the worked example's shown digits, gives
// the shown result to the seventh digit.
TEST_F(CheckDialogueTest, TheStatedMethodGivesTheShownResults) {
    for (const char* line : {"150", "0.3", "0.5", "0.5", "1.3", "0.7", "0.45", "26", "", "", ""}) answer(line);
    RunRecord r;
    ASSERT_EQ(runCheckDialogue(&r), 0);
    auto shown = [](const Printed& p) { return std::stod(p.text); };
    auto near = [](double got, double want) { return std::abs(got - want) <= 1e-6 * std::abs(want); };
    const double Q = 150, u = 0.3, B = 1.3, H = 0.7, D = 0.45, GS = 26;
    const double A = B * H, QA = 0.001 * Q / A;
    EXPECT_TRUE(near(A, shown(r.A)));
    EXPECT_TRUE(near(QA, shown(r.sections.back().velocity)));
    const DragPass& last = r.drag.back();
    const double W = std::sqrt((4 * 1000 * GS - 9.81) * 0.001 * D / (3000 * shown(last.CD)));
    EXPECT_TRUE(near(W, shown(last.W))) << W;
    const double RE = 1000 * D * shown(last.W);
    EXPECT_TRUE(near(RE, shown(last.RE))) << RE;
    EXPECT_TRUE(near(18.5 / std::pow(shown(last.RE), 0.6), shown(last.CDP)));
    EXPECT_TRUE(near(shown(r.W), shown(last.W)));
    const double V = shown(r.W) - u / (2.3 * H + 5.7);
    EXPECT_TRUE(near(V, shown(r.V))) << V;
    EXPECT_TRUE(near(u * H / shown(r.V), shown(r.firstLength)));
    EXPECT_TRUE(near(H / shown(r.V), shown(r.T)));
    EXPECT_TRUE(near(shown(r.firstLength) * A / (0.001 * Q), shown(r.firstTravelTime)));
    EXPECT_TRUE(near(shown(r.L) * A / (0.001 * Q), shown(r.travelTime)));
    EXPECT_TRUE(near(shown(r.L) + H, shown(r.Ltot)));
    EXPECT_LE(std::lround(shown(r.travelTime)), std::lround(shown(r.T))) << "T' no longer exceeds T in seconds";
}
