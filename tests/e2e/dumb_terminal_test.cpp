// The program on a terminal that cannot address the cursor (TERM=dumb, as
// in an Emacs shell buffer): the worked example answered line by line, with
// the terminal's own line editing; not one escape byte reaches it, and
// nothing waits for an answer that such a terminal never gives.
//   dumb_terminal_test PROGRAM
#include <gtest/gtest.h>

#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "tests/e2e/pty_program.h"

#include "tests/support/launch.h"
#include "tests/support/program_main.h"

namespace {

using support::program;

TEST(DumbTerminal, TheWorkedExampleLineByLine) {
    PtyProgram t;
    t.start(program, "dumb");
    ASSERT_EQ(t.answerTheWorkedExample("\n"), "") << "no such prompt; shown:\n" << t.shown;
    EXPECT_EQ(t.waitForEnd(10), 0);
    t.hangUp();
    EXPECT_EQ(t.shown.find('\x1b'), std::string::npos) << "no escape byte";
    // The answer typed stands after its prompt, echoed by the terminal (whose
    // output processing also sends CR LF for the line feed).
    EXPECT_NE(t.shown.find("Portata in ingresso Q[l/s]=? 150\r\n"), std::string::npos) << t.shown;
    EXPECT_NE(t.shown.find("La lunghezza totale del dissabbiatore Ltot=L+H e' quindi 3.253498 m"), std::string::npos);
}

// Ctrl+D at a prompt ends the terminal's input: the dialogue ends as on
// input that has run out, and nothing more is read from the terminal.
TEST(DumbTerminal, TheEndOfTheTerminalsInputAtTheFirstPrompt) {
    PtyProgram t;
    t.start(program, "dumb");
    ASSERT_TRUE(t.waitFor("Q[l/s]=? ")) << t.shown;
    ASSERT_EQ(write(t.master, "\x04", 1), 1);  // VEOF before any answer
    EXPECT_EQ(t.waitForEnd(10), 1) << t.shown;
    EXPECT_NE(t.shown.find("Dati in ingresso esauriti"), std::string::npos) << t.shown;
    EXPECT_EQ(t.shown.find("u[m/s]=? "), std::string::npos) << "no prompt without its answer";
    t.hangUp();
}

TEST(DumbTerminal, TheEndOfTheTerminalsInputEndsTheDialogue) {
    PtyProgram t;
    t.start(program, "dumb");
    ASSERT_TRUE(t.waitFor("Q[l/s]=? ")) << t.shown;
    ASSERT_EQ(write(t.master, "150\n", 4), 4);
    ASSERT_TRUE(t.waitFor("u[m/s]=? ")) << t.shown;
    ASSERT_EQ(write(t.master, "\x04", 1), 1);  // VEOF at the start of a line
    EXPECT_EQ(t.waitForEnd(10), 1) << t.shown;
    EXPECT_NE(t.shown.find("Dati in ingresso esauriti: la verifica della sezione non e' soddisfatta"),
              std::string::npos)
        << t.shown;
    EXPECT_EQ(t.shown.find("B[m]=? "), std::string::npos) << "no prompt without its answer";
    t.hangUp();
}

// A partial line ended by Ctrl+D is the answer; the Ctrl+D at the start of
// the next line is the end of the input, remembered: the dialogue ends as on
// input that has run out, with no prompt after it.
TEST(DumbTerminal, APartialLineThenTheEndOfTheInput) {
    PtyProgram t;
    t.start(program, "dumb");
    ASSERT_TRUE(t.waitFor("Q[l/s]=? ")) << t.shown;
    ASSERT_EQ(write(t.master, "150\x04", 4), 4);  // VEOF after text: the text goes, without a line end
    ASSERT_TRUE(t.waitFor("150")) << t.shown;
    ASSERT_EQ(write(t.master, "\x04", 1), 1);  // VEOF at the start: the end of the input
    EXPECT_EQ(t.waitForEnd(10), 1) << t.shown;
    t.hangUp();
    const size_t answer = t.shown.find("Q[l/s]=? 150\r");
    ASSERT_NE(answer, std::string::npos) << t.shown;
    EXPECT_EQ(t.shown[t.shown.find_first_not_of('\r', answer + 12)], '\n') << "the line ended: " << t.shown;
    EXPECT_NE(t.shown.find("Dati in ingresso esauriti: la verifica della sezione non e' soddisfatta"),
              std::string::npos)
        << t.shown;
    EXPECT_EQ(t.shown.find("u[m/s]=? "), std::string::npos) << "no prompt after the end: " << t.shown;
}

// A terminal that passes CR through (stty -icrnl) ends a line typed with
// CR LF in both: the report holds the answer with one line end, not CR CR LF.
TEST(DumbTerminal, ALineEndedByCrLfIsOneLineEnd) {
    std::string name = support::temporaryName("dumb_terminal_report");
    close(mkstemp(name.data()));
    const char* report = name.c_str();
    support::Launch launch;
    launch.terminal = true;
    launch.arguments = {"-r", report};
    launch.environment = {{"TERM", "dumb"}, {"LANG", "C.UTF-8"}};
    launch.inChild = [] {
        struct termios mode;
        tcgetattr(0, &mode);
        mode.c_iflag &= tcflag_t(~ICRNL);
        tcsetattr(0, TCSANOW, &mode);
    };
    PtyProgram t;
    t.support::Process::start(program, launch);
    ASSERT_EQ(t.answerTheWorkedExample("\r\n"), "") << t.shown;
    EXPECT_EQ(t.waitForEnd(10), 0);
    t.hangUp();
    std::FILE* in = std::fopen(report, "rb");
    std::string text;
    for (int c; in && (c = std::fgetc(in)) != EOF;) text += char(c);
    if (in) std::fclose(in);
    std::remove(report);
    EXPECT_NE(text.find("Q[l/s]=? 150\r\n"), std::string::npos) << text.substr(0, 300);
    EXPECT_EQ(text.find("\r\r"), std::string::npos) << "no doubled CR";
}

// Ctrl+Z and fg at a prompt: the terminal's own line editing drops what was
// typed at the stop, and the prompt shows again, on a line of its own, for
// the answer to be typed anew: the answer is what is typed after it.
TEST(DumbTerminal, AfterAStopThePromptShowsAgain) {
    std::string name = support::temporaryName("dumb_terminal_report");
    close(mkstemp(name.data()));
    PtyProgram t;
    t.arguments = {"-r", name};
    t.start(program, "dumb");
    ASSERT_TRUE(t.waitFor("Q[l/s]=? ")) << t.shown;
    const size_t first = t.shown.find("Q[l/s]=? ");
    ASSERT_EQ(write(t.master, "12", 2), 2);
    ASSERT_TRUE(t.waitFor("12", first)) << t.shown;
    ASSERT_EQ(write(t.master, "\x1a", 1), 1);  // VSUSP
    ASSERT_TRUE(t.waitFor("\r\nPortata in ingresso Q[l/s]=? ", first + 1)) << "the prompt again:\n" << t.shown;
    ASSERT_EQ(write(t.master, "150\n", 4), 4);
    EXPECT_EQ(t.answerTheWorkedExample("\n", 1), "") << t.shown;
    EXPECT_EQ(t.waitForEnd(10), 0);
    t.hangUp();
    std::FILE* in = std::fopen(name.c_str(), "rb");
    std::string report;
    for (int c; in && (c = std::fgetc(in)) != EOF;) report += char(c);
    if (in) std::fclose(in);
    std::remove(name.c_str());
    EXPECT_NE(report.find("Q[l/s]=? 150\r\n"), std::string::npos) << report.substr(0, 400);
}

}  // namespace
