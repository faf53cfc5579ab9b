// The program's command line: the options, the file of answers, and the
// errors, each with its status and what standard output and standard error
// hold; and --help at a terminal, which it leaves untouched.
//   command_line_test PROGRAM GOLDEN_FOLDER
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/e2e/pty_program.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "command_line.h"
#include "tests/e2e/program_runs.h"
#include "tests/support/launch.h"
#include "tests/support/program_main.h"

namespace {

using namespace program_runs;

TEST(CommandLine, OptionsFilesAndErrors) {
    const std::string worked = golden + "/worked_example.in", transcript = fileText(golden + "/worked_example.out");
    const std::string empty = "/dev/null";
    const std::string help = "(dissabbiatore --help per l'aiuto)\n";
    size_t bannerEnd = 0;
    for (int line = 0; line < 6; ++line) bannerEnd = transcript.find('\n', bannerEnd) + 1;
    const std::string banner = transcript.substr(0, bannerEnd);
    const struct {
        std::vector<std::string> arguments;
        std::string input;
        int status;
        std::string output;  // "HELP" for the usage text, "VERSION" for a version line
        std::string errors;
    } cases[] = {
        {{"--help"}, worked, 0, "HELP", ""},
        {{"-h"}, worked, 0, "HELP", ""},
        {{"--version"}, worked, 0, "VERSION", ""},
        {{"-V"}, worked, 0, "VERSION", ""},
        {{"--colore"}, worked, 2, "", "dissabbiatore: opzione sconosciuta '--colore' " + help},
        {{"-x", "--help"}, worked, 2, "", "dissabbiatore: opzione sconosciuta '-x' " + help},
        {{worked}, empty, 0, transcript, ""},  // the file is read as standard input would be
        {{"-"}, worked, 0, transcript, ""},
        {{"--", worked}, empty, 0, transcript, ""},
        {{worked, worked}, empty, 2, "", "dissabbiatore: un solo file di risposte, non anche '" + worked + "' " + help},
        {{"/nonexistent/risposte.txt"},
         worked,
         2,
         "",
         "dissabbiatore: /nonexistent/risposte.txt: " + reason("No such file or directory", "Path not found.") + "\n"},
        {{"/"}, worked, 2, "", "dissabbiatore: /: " + reason("Is a directory", "Access denied.") + "\n"},
        // A read error is no end of the answers: the banner, then the reason.
        {{},
         "/",
         2,
         banner,
         "Errore di lettura dell'ingresso: " + reason("Is a directory", "Invalid function.") + "\n"},
    };
    for (const auto& c : cases) {
        std::string name = c.arguments.empty() ? "" : c.arguments[0];
        Outcome o = run(c.arguments, c.input);
        EXPECT_EQ(o.status, c.status) << name;
        EXPECT_EQ(o.errors, c.errors) << name;
        if (wine) {  // the usage text is a text file of Windows's own, in CR LF
            std::string lf;
            for (char ch : o.output)
                lf += ch == '\r' && (c.output == "HELP" || c.output == "VERSION") ? "" : std::string(1, ch);
            o.output = lf;
        }
        if (c.output == "HELP") {
            EXPECT_EQ(o.output.rfind("Uso: dissabbiatore [OPZIONI] [RISPOSTE]\n", 0), 0u) << name;
            for (const char* mention : {"--help", "--version", "--rapporto=FILE", "-rFILE", "-hV", "--vers", "  --  ",
                                        "README.md", "esempio-risposte.txt", "Stato di uscita",
                                        "senza significato fisico", "un secondo rapporto", "non leggibile", "128+n"})
                EXPECT_NE(o.output.find(mention), std::string::npos) << name << " mentions " << mention;
        } else if (c.output == "VERSION") {
            EXPECT_EQ(o.output.rfind("dissabbiatore ", 0), 0u) << name;
            EXPECT_EQ(o.output.find('\n'), o.output.size() - 1) << name;
        } else {
            EXPECT_EQ(o.output, c.output) << name;
        }
    }
}

// -r FILE: the dialogue as the screen showed it, prompts and answers
// included, whatever the way the answers came; a file that cannot be
// created or written ends the program with status 2.
TEST(CommandLine, TheReport) {
    const std::string worked = golden + "/worked_example.in", expected = fileText(golden + "/worked_example.report");
    const std::string report = support::temporaryName("command_line_test.report." + std::to_string(getpid()));
    for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
             {"-r", report, worked}, {"--rapporto", report, "-"}, {"--rapporto=" + report}}) {
        std::remove(report.c_str());
        Outcome o = run(arguments, worked);
        EXPECT_EQ(o.status, 0) << arguments[0];
        EXPECT_EQ(o.output, fileText(golden + "/worked_example.out")) << "the transcript is as without a report";
        EXPECT_EQ(fileText(report), expected) << arguments[0];
    }
    std::remove(report.c_str());
    Outcome o = run({"-r", "/nonexistent/rapporto.txt"}, worked);
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.errors, "dissabbiatore: /nonexistent/rapporto.txt: " +
                            reason("No such file or directory", "Directory name invalid.") + "\n");
    EXPECT_EQ(o.output, "") << "nothing runs";
    o = run({"-r", "/dev/full"}, worked);
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.errors,
              "Errore di scrittura del rapporto /dev/full: " + reason("No space left on device", "Disk full.") + "\n");
    o = run({"-r"}, worked);
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.errors, "dissabbiatore: manca il file dopo -r (dissabbiatore --help per l'aiuto)\n");
}

// No output takes the place of a file that the run reads or writes, nor of
// an earlier output's, whatever the name it has there; a folder, a missing
// one, no name and an empty name are refused too. Each refusal is one line
// and status 2, before anything runs. One table over the list of outputs.
TEST(CommandLine, NoOutputIsAFileTheRunReadsOrWrites) {
    Folder folder;
    const std::string answers = folder / "risposte.txt", answersAlias = folder / "anche-risposte.txt",
                      earlier = folder / "prima.txt", earlierAlias = folder / "anche-prima.txt",
                      out = folder / "verifica.txt", fresh = folder / "nuova.txt";
    const std::string worked = fileText(golden + "/worked_example.in");
    writeFile(answers, worked);
    ASSERT_EQ(link(answers.c_str(), answersAlias.c_str()), 0);
    writeFile(earlier, "earlier\n");
    ASSERT_EQ(link(earlier.c_str(), earlierAlias.c_str()), 0);
    writeFile(out, "");
    struct Case {
        std::vector<std::string> arguments;
        std::string input;
        std::string output;
        std::string errors;
    };
    std::vector<Case> cases;
    for (size_t which = 0; which < std::size(kOutputOptions); ++which) {
        const OutputOption& o = kOutputOptions[which];
        const std::string option = std::string("--") + o.name;
        auto refused = [&](const std::string& path, const std::string& clash) {
            return "dissabbiatore: " + path + ": " + o.subject + " essere " + clash + "\n";
        };
        auto usage = [](const std::string& what) {
            return "dissabbiatore: " + what + " (dissabbiatore --help per l'aiuto)\n";
        };
        cases.push_back({{option, answers, answers}, "/dev/null", "", refused(answers, "il file delle risposte")});
        cases.push_back(
            {{option, answersAlias, answers}, "/dev/null", "", refused(answersAlias, "il file delle risposte")});
        cases.push_back({{option + "=" + answers}, answers, "", refused(answers, "lo standard input")});
        cases.push_back({{option, out, answers}, "/dev/null", out, refused(out, "lo standard output")});
        cases.push_back({{option, folder.path, answers}, "/dev/null", "",
                         "dissabbiatore: " + folder.path + ": " + reason("Is a directory", "Access denied.") + "\n"});
        // (On Windows the file added to is opened as it is, and the system
        // names the missing folder its own way.)
        const bool addedTo = std::string(o.name) == "risultati";
        cases.push_back({{option, folder / "manca/nuova.txt", answers}, "/dev/null", "",
                         "dissabbiatore: " + folder / "manca/nuova.txt" + ": " +
                             reason("No such file or directory", addedTo ? "Path not found." : "Directory name invalid.") +
                             "\n"});
        cases.push_back({{option}, answers, "", usage("manca il file dopo " + option)});
        cases.push_back({{option, ""}, answers, "", usage("nome di file vuoto dopo " + option)});
        cases.push_back({{option + "="}, answers, "", usage("nome di file vuoto in " + option + "=")});
        if (o.letter != 0) {
            const std::string letter = std::string("-") + o.letter;
            cases.push_back({{letter, ""}, answers, "", usage("nome di file vuoto dopo " + letter)});
        }
        for (size_t before = 0; before < which; ++before) {
            const std::string first = std::string("--") + kOutputOptions[before].name;
            const std::string object = kOutputOptions[before].object;
            cases.push_back({{first, earlier, option, earlier, answers}, "/dev/null", "", refused(earlier, object)});
            cases.push_back(
                {{first, earlier, option, earlierAlias, answers}, "/dev/null", "", refused(earlierAlias, object)});
            // One new file under two spellings.
            const std::string spelled = folder.path + "/./nuova.txt";
            cases.push_back({{first, fresh, option, spelled, answers}, "/dev/null", "", refused(spelled, object)});
        }
    }
    for (const Case& c : cases) {
        // Wine gives no identity of a standard stream that was a file.
        const bool usageLine = c.errors.find("--help") != std::string::npos;
        if (wine && (c.input != "/dev/null" || !c.output.empty()) && !usageLine) continue;
        Outcome o = run(c.arguments, c.input, Setting{c.output});
        std::string shown;
        for (const std::string& a : c.arguments) shown += " '" + a + "'";
        EXPECT_EQ(o.status, 2) << shown;
        EXPECT_EQ(o.errors, c.errors) << shown;
        EXPECT_EQ(fileText(answers), worked) << "the answers are kept:" << shown;
        EXPECT_EQ(fileText(earlier), "earlier\n") << "the earlier output is kept:" << shown;
        EXPECT_EQ(fileText(out), "") << "nothing runs:" << shown;
        EXPECT_FALSE(std::ifstream(fresh).good()) << "no file is made:" << shown;
    }
}

// The relazione takes its file's place at the end of a run that reached
// its results; a run that is interrupted, or whose answers ran out, leaves
// the file as it was and nothing beside it.
TEST(CommandLine, TheRelazioneIsWholeOrTheEarlierOne) {
    POSIX_ONLY();
    Folder folder;
    const std::string relazione = folder / "relazione.html";
    writeFile(relazione, "earlier\n");
    // Killed while it waits for the second answer.
    int answers = -1;
    pid_t pid = startWithAReport(relazione, answers, "--relazione");
    ASSERT_GT(pid, 0);
    ASSERT_EQ(write(answers, "150\n", 4), 4);
    usleep(200000);  // the killing may come at any time: here, once the first answer is taken or not
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    close(answers);
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), 143);
    EXPECT_EQ(fileText(relazione), "earlier\n");
    EXPECT_EQ(folder.names(), "relazione.html\n") << "no file is left beside it";

    Outcome o = run({"--relazione", relazione, golden + "/answers_missing.in"}, "/dev/null");
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(fileText(relazione), "earlier\n");
    o = run({"--relazione", relazione, golden + "/worked_example.in"}, "/dev/null");
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(fileText(relazione).rfind("<!DOCTYPE html>", 0), 0u);
    EXPECT_EQ(o.output, fileText(golden + "/worked_example.out")) << "the transcript is as without it";
}

// A dialogue of many refused sections (100 000) gives its relazione, each
// section's check once, in order, below its answers: the document is made
// in one pass over them, not one over every section for each answer (which
// took hours for this many).
TEST(CommandLine, TheRelazioneOfManySections) {
    Folder folder;
    const std::string answers = folder / "risposte.txt", relazione = folder / "relazione.html";
    constexpr int kRefused = 100000;
    std::string text = "150\n0.3\n";
    for (int i = 0; i < kRefused; ++i) text += "0.5\n0.5\n";
    text += "1.3\n0.7\n0.45\n26\n\n\n\n";
    writeFile(answers, text);
    Outcome o = run({"--relazione", relazione, answers}, "/dev/null");
    ASSERT_EQ(o.status, 0);
    const std::string html = fileText(relazione);
    size_t refused = 0, at = 0;
    for (; (at = html.find("Sezione rifiutata", at)) != std::string::npos; at += 1) ++refused;
    EXPECT_EQ(refused, size_t(kRefused));
    const size_t accepted = html.find("Sezione accettata");
    ASSERT_NE(accepted, std::string::npos);
    EXPECT_GT(accepted, html.rfind("Sezione rifiutata")) << "the accepted section comes last";
    EXPECT_NE(html.find("(sezione " + std::to_string(kRefused + 1) + ")"), std::string::npos);
}

// At a terminal, the worked example typed prompt by prompt gives the same
// relazione as its answers file (the date aside).
TEST(CommandLine, TheRelazioneOfADialogueTypedAtATerminal) {
    POSIX_ONLY();
    Folder folder;
    const std::string relazione = folder / "relazione.html";
    PtyProgram t;
    t.arguments = {"--relazione", relazione};
    t.start(program, "xterm");
    ASSERT_EQ(t.answerTheWorkedExample("\r"), "") << t.shown;
    EXPECT_EQ(t.waitForEnd(10), 0);
    std::string text = fileText(relazione);
    const size_t date = text.find("<span id=\"data\">"), end = text.find("</span>", date);
    ASSERT_NE(end, std::string::npos) << text.substr(0, 300);
    text.replace(date, end - date, "<span id=\"data\">DATA");
    EXPECT_EQ(text, fileText(golden + "/../relazione/worked_example.html"));
}

// The report takes its file's place whole at the end of the run, with the
// file's own permissions or those of a new file; a run that does not end
// leaves the file as it was, and nothing else in its folder.
TEST(CommandLine, TheReportIsWholeOrTheEarlierOne) {
    POSIX_ONLY();
    Folder folder;
    const std::string report = folder / "rapporto.txt", expected = fileText(golden + "/worked_example.report");
    const std::string worked = golden + "/worked_example.in";
    writeFile(report, "earlier\n");
    ASSERT_EQ(chmod(report.c_str(), 0640), 0);
    // Killed while it waits for the second answer.
    int answers = -1;
    pid_t pid = startWithAReport(report, answers);
    ASSERT_GT(pid, 0);
    ASSERT_EQ(write(answers, "150\n", 4), 4);
    usleep(200000);  // the killing may come at any time: here, once the first answer is taken or not
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    close(answers);
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), 143);
    EXPECT_EQ(fileText(report), "earlier\n");
    EXPECT_EQ(folder.names(), "rapporto.txt\n") << "no file is left beside it";

    Outcome o = run({"-r", report, worked}, "/dev/null");
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(fileText(report), expected);
    EXPECT_EQ(modeOf(report), 0640) << "the file's own permissions";
    EXPECT_EQ(folder.names(), "rapporto.txt\n");

    const std::string fresh = folder / "nuovo.txt";
    mode_t mask = umask(027);
    o = run({"-r", fresh, worked}, "/dev/null");
    umask(mask);
    EXPECT_EQ(fileText(fresh), expected);
    EXPECT_EQ(modeOf(fresh), 0640) << "those of a new file";
}

// The report as the shell's `>` would leave it, but whole: a read-only file
// refused, a file of several names or of another owner, a folder the user
// cannot write and a name too long for a file beside it written in place,
// a symbolic link kept and its target written, a link loop refused.
TEST(CommandLine, TheReportAsTheShellsRedirectionWouldLeaveIt) {
    POSIX_ONLY();
    Folder folder;
    giveToUser(folder.path);
    const std::string worked = sharedCopies.of(golden + "/worked_example.in");
    const std::string expected = fileText(golden + "/worked_example.report");
    Setting asUser;
    asUser.user = reportUser();
    if (run({"--version"}, "/dev/null", asUser).status != 0)
        GTEST_SKIP() << "user " << asUser.user << " cannot run " << program << " from a folder it may enter";
    auto earlier = [&](const std::string& name) {
        writeFile(folder / name, "earlier\n");
        giveToUser(folder / name);
        return folder / name;
    };

    const std::string readOnly = earlier("sola-lettura.txt");
    ASSERT_EQ(chmod(readOnly.c_str(), 0444), 0);
    Outcome o = run({"-r", readOnly, worked}, "/dev/null", asUser);
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.errors, "dissabbiatore: " + readOnly + ": Permission denied\n");
    EXPECT_EQ(o.output, "") << "nothing runs";
    EXPECT_EQ(fileText(readOnly), "earlier\n");

    const std::string first = earlier("primo.txt"), second = folder / "secondo.txt";
    ASSERT_EQ(link(first.c_str(), second.c_str()), 0);
    EXPECT_EQ(run({"-r", first, worked}, "/dev/null", asUser).status, 0);
    EXPECT_EQ(fileText(second), expected) << "both names are the one file";
    EXPECT_EQ(statOf(first).st_ino, statOf(second).st_ino);

    const std::string dangling = folder / "verso-nuovo.txt";
    ASSERT_EQ(symlink("nuovo.txt", dangling.c_str()), 0);
    giveToUser(dangling);
    EXPECT_EQ(run({"-r", dangling, worked}, "/dev/null", asUser).status, 0);
    EXPECT_TRUE(isLink(dangling)) << "the link stays a link";
    EXPECT_EQ(fileText(folder / "nuovo.txt"), expected) << "the file it pointed at is made";

    const std::string pointing = folder / "verso-esistente.txt";
    earlier("esistente.txt");
    ASSERT_EQ(symlink("esistente.txt", pointing.c_str()), 0);
    giveToUser(pointing);
    EXPECT_EQ(run({"-r", pointing, worked}, "/dev/null", asUser).status, 0);
    EXPECT_TRUE(isLink(pointing));
    EXPECT_EQ(fileText(folder / "esistente.txt"), expected);

    const std::string loop = folder / "anello.txt";
    ASSERT_EQ(symlink("anello.txt", loop.c_str()), 0);
    o = run({"-r", loop, worked}, "/dev/null", asUser);
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.errors, "dissabbiatore: " + loop + ": Too many levels of symbolic links\n");
    EXPECT_TRUE(isLink(loop));

    const std::string closed = folder / "chiusa";
    ASSERT_EQ(mkdir(closed.c_str(), 0755), 0);
    giveToUser(closed);
    writeFile(closed + "/rapporto.txt", "earlier\n");
    giveToUser(closed + "/rapporto.txt");
    ASSERT_EQ(chmod(closed.c_str(), 0555), 0);
    EXPECT_EQ(run({"-r", closed + "/rapporto.txt", worked}, "/dev/null", asUser).status, 0)
        << "a folder the user cannot write";
    EXPECT_EQ(fileText(closed + "/rapporto.txt"), expected);
    chmod(closed.c_str(), 0755);

    const std::string longName = folder / (std::string(248, 'l') + ".txt"), longer = folder / std::string(255, 'm');
    earlier(std::string(255, 'm'));
    EXPECT_EQ(run({"-r", longName, worked}, "/dev/null", asUser).status, 0) << "a new file of 252 characters";
    EXPECT_EQ(fileText(longName), expected);
    EXPECT_EQ(run({"-r", longer, worked}, "/dev/null", asUser).status, 0) << "a file of 255 characters";
    EXPECT_EQ(fileText(longer), expected);

    if (geteuid() == 0) {  // a file of another owner that the user may write
        const std::string others = earlier("di-altri.txt");
        ASSERT_EQ(chown(others.c_str(), 12345, 12345), 0);
        ASSERT_EQ(chmod(others.c_str(), 0666), 0);
        EXPECT_EQ(run({"-r", others, worked}, "/dev/null", asUser).status, 0);
        EXPECT_EQ(fileText(others), expected);
        EXPECT_EQ(statOf(others).st_uid, 12345u) << "the file keeps its owner";
    }
    const std::string left = folder.names();
    EXPECT_EQ(left.find(".XXXXXX"), std::string::npos);
    for (size_t at = 0; (at = left.find('.', at)) != std::string::npos; ++at)
        EXPECT_NE(at, 0u) << "no hidden file left: " << left;
    EXPECT_EQ(left.find("\n."), std::string::npos) << "no hidden file left: " << left;
}

// A symbolic link that another user left in a folder that anyone may write
// (sticky, as /tmp is) is not followed: the shell's `>` is refused there
// too where the kernel protects such links. One of the user's own is.
TEST(CommandLine, ALinkPlantedInASharedFolderIsNotFollowed) {
    POSIX_ONLY();
    if (geteuid() != 0) GTEST_SKIP() << "a link of another user needs root to make";
    Folder folder;
    const std::string shared = folder / "condivisa", victim = folder / "bashrc";
    const std::string worked = golden + "/worked_example.in";
    ASSERT_EQ(mkdir(shared.c_str(), 0777), 0);
    ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
    writeFile(victim, "victim\n");
    const std::string planted = shared + "/rapporto.txt";
    ASSERT_EQ(symlink(victim.c_str(), planted.c_str()), 0);
    ASSERT_EQ(lchown(planted.c_str(), 12345, 12345), 0);
    Outcome o = run({"-r", planted, worked}, "/dev/null");
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.errors, "dissabbiatore: " + planted + ": Permission denied\n");
    EXPECT_EQ(fileText(victim), "victim\n");

    const std::string own = shared + "/mio.txt";
    ASSERT_EQ(symlink(victim.c_str(), own.c_str()), 0);
    EXPECT_EQ(run({"-r", own, worked}, "/dev/null").status, 0) << "a link of the user's own";
    EXPECT_EQ(fileText(victim), fileText(golden + "/worked_example.report"));
}

// The file of standard error is no report either.
TEST(CommandLine, StandardErrorsFileIsNoReport) {
    POSIX_ONLY();
    Folder folder;
    const std::string errors = folder / "errori.txt";
    Setting setting;
    setting.errorFile = errors;
    Outcome o = run({"-r", errors, golden + "/worked_example.in"}, "/dev/null", setting);
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(fileText(errors), "dissabbiatore: " + errors + ": il rapporto non puo' essere lo standard error\n");
}

// Every ending that the program can see takes the unfinished report away:
// the signals that end it, a pipe whose reader has gone, a file too large.
TEST(CommandLine, EveryEndingTakesTheUnfinishedReportAway) {
    POSIX_ONLY();
    Folder folder;
    const std::string report = folder / "rapporto.txt";
    for (int sig : {SIGUSR1, SIGUSR2, SIGALRM, SIGTERM, SIGHUP}) {
        int answers = -1;
        pid_t pid = startWithAReport(report, answers);
        ASSERT_GT(pid, 0);
        // Until the report is begun: a file beside its place.
        for (int i = 0; i < 1000 && folder.names().empty(); ++i) usleep(10000);
        EXPECT_FALSE(folder.names().empty()) << sig;
        kill(pid, sig);
        int status = 0;
        waitpid(pid, &status, 0);
        close(answers);
        EXPECT_EQ(WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status), 128 + sig);
        EXPECT_EQ(folder.names(), "") << "signal " << sig;
    }
    Setting gone;
    gone.stdoutClosedPipe = true;
    EXPECT_EQ(run({"-r", report, golden + "/worked_example.in"}, "/dev/null", gone).status, 128 + SIGPIPE);
    EXPECT_EQ(folder.names(), "") << "SIGPIPE";
    Setting small;
    small.fileSizeLimit = 1024;
    EXPECT_EQ(run({"-r", report, golden + "/worked_example.in"}, "/dev/null", small).status, 128 + SIGXFSZ);
    EXPECT_EQ(folder.names(), "") << "a file larger than allowed";
}

// A signal that comes as the answers run out decides the ending: the
// program ends as the signal would, never with the status of answers
// missing, and the report stays as it was. Both at once, again and again,
// so that each falls on either side of the input's end.
TEST(CommandLine, ASignalAsTheAnswersRunOutDecidesTheEnding) {
    POSIX_ONLY();
    Folder folder;
    const std::string report = folder / "rapporto.txt";
    for (int sig : {SIGTERM, SIGINT, SIGQUIT, SIGHUP}) {
        int wrong = 0;
        for (int run = 0; run < 25; ++run) {
            writeFile(report, "earlier\n");
            int answers = -1;
            pid_t pid = startWithAReport(report, answers);
            ASSERT_GT(pid, 0);
            ASSERT_EQ(write(answers, "150\n", 4), 4);
            for (int i = 0; i < 1000 && folder.names() == "rapporto.txt\n"; ++i) usleep(1000);  // begun
            usleep(useconds_t(run % 5) * 1000);
            kill(pid, sig);
            close(answers);
            int status = 0;
            waitpid(pid, &status, 0);
            const int ended = WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
            if (ended != 128 + sig || fileText(report) != "earlier\n") {
                ++wrong;
                ADD_FAILURE() << "signal " << sig << ", run " << run << ": status " << ended << ", the report "
                              << (fileText(report) == "earlier\n" ? "as it was" : "replaced");
            }
        }
        EXPECT_EQ(wrong, 0) << "signal " << sig;
    }
}

// A report that is no regular file (a pipe here) receives the dialogue as
// it goes: what came before a request is there before it is answered.
TEST(CommandLine, AReportThatIsNoRegularFileIsWrittenAsTheDialogueGoes) {
    POSIX_ONLY();
    Folder folder;
    const std::string fifo = folder / "tubo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    int answers = -1;
    pid_t pid = startWithAReport(fifo, answers);
    ASSERT_GT(pid, 0);
    ASSERT_EQ(write(answers, "150\n0.3\n", 8), 8);
    std::string got;
    char bytes[4096];
    for (int i = 0; i < 1000 && got.find("u[m/s]=? 0.3\r\n") == std::string::npos; ++i) {
        ssize_t n = read(reader, bytes, sizeof bytes);
        if (n > 0)
            got.append(bytes, size_t(n));
        else
            usleep(10000);
    }
    EXPECT_NE(got.find("u[m/s]=? 0.3\r\n"), std::string::npos) << "before B is given";
    const std::string rest = "0.5\n0.5\n1.3\n0.7\n0.45\n26\n\n\n\n";
    ASSERT_EQ(write(answers, rest.data(), rest.size()), ssize_t(rest.size()));
    close(answers);
    int status = 0;
    waitpid(pid, &status, 0);
    for (ssize_t n; (n = read(reader, bytes, sizeof bytes)) > 0;) got.append(bytes, size_t(n));
    close(reader);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(got, fileText(golden + "/worked_example.report"));
}

// At a terminal, a report or a standard output that cannot be written ends
// the program before the first answer is asked for.
TEST(CommandLine, AtATerminalAnOutputThatCannotBeWrittenEndsAtOnce) {
    POSIX_ONLY();
    PtyProgram report;
    report.arguments = {"-r", "/dev/full"};
    report.start(program, "xterm");
    EXPECT_EQ(report.waitForEnd(10), 2);
    report.hangUp();
    EXPECT_NE(report.shown.find("Errore di scrittura del rapporto /dev/full: No space left on device"),
              std::string::npos)
        << report.shown;
    EXPECT_EQ(report.shown.find("u[m/s]"), std::string::npos);

    PtyProgram output;
    output.start(program, "xterm", "/dev/full");
    EXPECT_EQ(output.waitForEnd(10), 2);
    output.hangUp();
    EXPECT_NE(output.shown.find("Errore di scrittura dell'uscita: No space left on device"), std::string::npos)
        << output.shown;
}

// A typed dialogue whose record goes to a pipe: a reader that goes away
// makes a failed write, with its status and line, the report as it was.
TEST(CommandLine, AReaderThatGoesAwayIsAFailedWrite) {
    POSIX_ONLY();
    Folder folder;
    const std::string report = folder / "rapporto.txt";
    writeFile(report, "earlier\n");
    int record[2];
    ASSERT_EQ(pipe(record), 0);
    close(record[0]);
    PtyProgram t;
    t.outputFd = record[1];
    t.arguments = {"-r", report};
    t.start(program, "xterm");
    close(record[1]);
    EXPECT_EQ(t.waitForEnd(10), 2);
    t.hangUp();
    EXPECT_NE(t.shown.find("Errore di scrittura dell'uscita: Broken pipe"), std::string::npos) << t.shown;
    EXPECT_EQ(fileText(report), "earlier\n");
    EXPECT_EQ(folder.names(), "rapporto.txt\n");
}

// A standard output closed at start stays closed: its writes fail, and no
// file of the program's, the report least of all, takes its place.
TEST(CommandLine, AClosedStandardOutputStaysClosed) {
    POSIX_ONLY();
    Folder folder;
    const std::string report = folder / "rapporto.txt";
    Outcome o = run({"-r", report, golden + "/worked_example.in"}, "/dev/null", Setting{"-"});
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.errors, "Errore di scrittura dell'uscita: Bad file descriptor\n");
    EXPECT_EQ(fileText(report), "") << "no report of a run that failed, and no transcript in it";
}

// The report holds the characters the screen showed, in the user's
// encoding: in a UTF-8 locale every byte as the character the console
// shows for it, in UTF-8; elsewhere the bytes themselves.
TEST(CommandLine, TheReportIsTextInTheUsersEncoding) {
    POSIX_ONLY();
    Folder folder;
    const std::string answers = folder / "risposte.txt", report = folder / "rapporto.txt";
    writeFile(answers, std::string("150\xff\x8a") + "\n0.3\n0.5\n0.5\n1.3\n0.7\n0.45\n26\n\n\n\n");
    for (auto [locale, line] : {std::pair{"C.UTF-8", "Portata in ingresso Q[l/s]=? 150\xc2\xa0\xc3\xa8\r\n"},
                                {"C", "Portata in ingresso Q[l/s]=? 150\xff\x8a\r\n"}}) {
        Outcome o = run({"-r", report, answers}, "/dev/null", Setting{"", locale});
        EXPECT_EQ(o.status, 0) << locale;
        EXPECT_NE(fileText(report).find(line), std::string::npos) << locale;
    }
}

// Answers in UTF-16 are read as their characters: one beyond 255 (here
// U+10FFFF, a surrogate pair) as one '?', U+00FF as the byte 0xFF.
TEST(CommandLine, UTF16AnswersAtTheEdgesOfTheirRange) {
    POSIX_ONLY();
    Folder folder;
    const std::string answers = folder / "risposte.txt", report = folder / "rapporto.txt";
    std::string utf16 = "\xff\xfe";  // little-endian, with its byte order mark
    auto unit = [&](unsigned u) { utf16 += char(u & 0xFF), utf16 += char(u >> 8); };
    for (char c : std::string("150")) unit(static_cast<unsigned char>(c));
    unit(0xDBFF), unit(0xDFFF);  // U+10FFFF
    unit('\n');
    for (char c : std::string("0.3")) unit(static_cast<unsigned char>(c));
    unit(0x00FF);
    for (char c : std::string("\n0.5\n0.5\n1.3\n0.7\n0.45\n26\n\n\n\n")) unit(static_cast<unsigned char>(c));
    writeFile(answers, utf16);
    Outcome o = run({"-r", report, answers}, "/dev/null", Setting{"", "C"});
    EXPECT_EQ(o.status, 0);
    const std::string text = fileText(report);
    EXPECT_NE(text.find("Q[l/s]=? 150?\r\n"), std::string::npos) << text.substr(0, 400);
    EXPECT_NE(text.find("u[m/s]=? 0.3\xff\r\n"), std::string::npos) << text.substr(0, 400);
    EXPECT_EQ(o.output, fileText(golden + "/worked_example.out")) << "the numbers as in the worked example";
}

// At a terminal with standard output redirected, the dialogue shows on the
// terminal, editor included, and the file receives its record, as -r
// writes it.
TEST(CommandLine, AtATerminalWithTheOutputRedirected) {
    POSIX_ONLY();
    Folder folder;
    const std::string record = folder / "verifica.txt";
    PtyProgram t;
    t.start(program, "xterm", record.c_str());
    ASSERT_EQ(t.answerTheWorkedExample("\r"), "") << "no such prompt on the terminal";
    EXPECT_EQ(t.waitForEnd(10), 0);
    t.hangUp();
    EXPECT_NE(t.shown.find("Q[l/s]=? 150"), std::string::npos) << "the answer typed is echoed";
    EXPECT_NE(t.shown.find("3.253498"), std::string::npos);
    EXPECT_EQ(fileText(record), fileText(golden + "/worked_example.report"));
}

// With standard input redirected at a terminal nothing is asked there: the
// dialogue stays off the terminal, whatever standard output is.
TEST(CommandLine, RedirectedInputLeavesTheTerminalAlone) {
    POSIX_ONLY();
    Folder folder;
    const std::string record = folder / "verifica.txt";
    int answers = open((golden + "/worked_example.in").c_str(), O_RDONLY);
    ASSERT_GE(answers, 0);
    PtyProgram t;
    t.start(program, "xterm", record.c_str(), answers);
    close(answers);
    EXPECT_EQ(t.waitForEnd(10), 0);
    t.hangUp();
    EXPECT_EQ(t.shown, "") << "nothing on the terminal";
    EXPECT_EQ(fileText(record), fileText(golden + "/worked_example.out"));
}

// The program in a session of its own (setsid), with no controlling
// terminal: standard input a terminal of 80 x 25 that it has only opened,
// standard output that terminal too or the file `output`, standard error
// the file `errors` where given.
void startWithoutAControllingTerminal(PtyProgram& t, const std::string& output = "", const std::string& errors = "") {
    struct winsize size = {25, 80, 0, 0};
    int slave = -1;
    if (openpty(&t.master, &slave, nullptr, nullptr, &size) != 0) return;
    support::Launch launch;
    launch.input = support::Stream::of(slave);
    launch.output = output.empty() ? support::Stream::of(slave) : support::Stream::file(output);
    if (!errors.empty()) launch.errors = support::Stream::file(errors);
    launch.environment = {{"TERM", "xterm"}, {"LANG", "C.UTF-8"}};
    launch.inChild = [] { setsid(); };  // a session of its own, the terminal only opened
    t.support::Process::start(program, launch);
    close(slave);
}

// Without a controlling terminal, standard input a terminal and standard
// output a file: the dialogue shows on that terminal all the same.
TEST(CommandLine, WithoutAControllingTerminal) {
    POSIX_ONLY();
    Folder folder;
    const std::string record = folder / "verifica.txt", errors = folder / "errori.txt";
    PtyProgram t;
    startWithoutAControllingTerminal(t, record, errors);
    ASSERT_GT(t.pid, 0);
    EXPECT_EQ(t.answerTheWorkedExample("\r"), "") << "no such prompt on the terminal: " << t.shown;
    EXPECT_EQ(t.waitForEnd(10), 0);
    t.hangUp();
    EXPECT_EQ(fileText(record), fileText(golden + "/worked_example.report"));
    EXPECT_EQ(fileText(errors), "");
}

// A terminal that is not the controlling one sends no SIGWINCH: a change of
// its size is seen at the next wait all the same (after the next key), and
// the screen drawn again for it.
TEST(CommandLine, AResizeOfATerminalThatIsNotTheControllingOne) {
    POSIX_ONLY();
    PtyProgram t;
    startWithoutAControllingTerminal(t);
    ASSERT_GT(t.pid, 0);
    ASSERT_TRUE(t.waitFor("Q[l/s]=? ")) << t.shown;
    const size_t before = t.shown.size();
    struct winsize smaller = {20, 60, 0, 0};
    ASSERT_EQ(ioctl(t.master, TIOCSWINSZ, &smaller), 0);
    ASSERT_EQ(write(t.master, "1", 1), 1);
    EXPECT_TRUE(t.waitFor("\x1b[20H", before)) << "the screen drawn again for 20 rows: " << t.shown.substr(before);
    kill(t.pid, SIGTERM);
    EXPECT_EQ(t.waitForEnd(5), 128 + SIGTERM);
    t.hangUp();
}

// Answers from a slow pipe while the terminal shows the dialogue: what was
// printed is on the screen before the program waits for the next answer.
TEST(CommandLine, ASlowPipeToATerminal) {
    POSIX_ONLY();
    int answers[2];
    ASSERT_EQ(pipe2(answers, O_CLOEXEC), 0);  // the program keeps only its end
    PtyProgram t;
    t.start(program, "xterm", nullptr, answers[0]);
    close(answers[0]);
    EXPECT_TRUE(t.waitFor("Programma per la verifica")) << "the banner, before the first answer";
    ASSERT_EQ(write(answers[1], "150\n0.3\n", 8), 8);
    EXPECT_TRUE(t.waitFor("Verifica della velocita'")) << "what follows u, before the width is read";
    close(answers[1]);
    EXPECT_EQ(t.waitForEnd(10), 1) << "the input ran out in the section check";
    t.hangUp();
}

// --help and --version whose text cannot be written: status 2 and the
// reason, as for every other output.
TEST(CommandLine, HelpThatCannotBeWritten) {
    for (const char* option : {"--help", "--version"}) {
        Outcome o = run({option}, "/dev/null", Setting{"/dev/full"});
        EXPECT_EQ(o.status, 2) << option;
        EXPECT_EQ(o.errors, "Errore di scrittura dell'uscita: No space left on device\n") << option;
    }
}

// At a terminal, --help writes its text and nothing else: no escape
// sequence, no question to the terminal, its mode as it was.
TEST(CommandLine, HelpLeavesTheTerminalAlone) {
    POSIX_ONLY();
    // The launcher's child keeps the terminal's mode, starts the program
    // and compares the mode after it.
    support::Launch launch;
    launch.terminal = true;
    launch.arguments = {"--help"};
    launch.inChild = [] {
        struct termios before, after;
        tcgetattr(0, &before);
        pid_t child = fork();
        if (child == 0) return;  // the program starts here
        int status = 0;
        waitpid(child, &status, 0);
        tcgetattr(0, &after);
        bool same = before.c_lflag == after.c_lflag && before.c_iflag == after.c_iflag;
        _exit(WIFEXITED(status) && WEXITSTATUS(status) == 0 && same ? 0 : 1);
    };
    support::Process help;
    ASSERT_TRUE(help.start(program, launch));
    help.waitFor("dissabbiatore/ nel pacchetto Debian");
    Outcome o = help.waitForEnd(10);
    EXPECT_EQ(o.status, 0) << "status 0 and the terminal's mode kept";
    EXPECT_NE(o.shown.find("Uso: dissabbiatore"), std::string::npos);
    EXPECT_EQ(o.shown.find('\x1b'), std::string::npos) << "no escape byte";
}

}  // namespace
