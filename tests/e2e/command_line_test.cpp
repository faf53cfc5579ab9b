// The program's command line: the options, the file of answers, and the
// errors, each with its status and what standard output and standard error
// hold; and --help at a terminal, which it leaves untouched.
//   command_line_test PROGRAM GOLDEN_FOLDER
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::string program, golden;

struct Outcome {
    int status = -1;
    std::string output, errors;
};

std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs the program with `arguments`, standard input from `input`.
Outcome run(const std::vector<std::string>& arguments, const std::string& input) {
    std::string out = "/tmp/command_line_test.out." + std::to_string(getpid());
    std::string err = "/tmp/command_line_test.err." + std::to_string(getpid());
    pid_t pid = fork();
    if (pid == 0) {
        dup2(open(input.c_str(), O_RDONLY), 0);
        dup2(open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 1);
        dup2(open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    Outcome o{WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), fileText(out), fileText(err)};
    std::remove(out.c_str());
    std::remove(err.c_str());
    return o;
}

TEST(CommandLine, OptionsFilesAndErrors) {
    const std::string worked = golden + "/worked_example.in", transcript = fileText(golden + "/worked_example.out");
    const std::string empty = "/dev/null";
    const std::string help = "(dissabbiatore --help per l'aiuto)\n";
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
         "dissabbiatore: /nonexistent/risposte.txt: No such file or directory\n"},
        {{"/"}, worked, 2, "", "dissabbiatore: /: Is a directory\n"},
    };
    for (const auto& c : cases) {
        std::string name = c.arguments.empty() ? "" : c.arguments[0];
        Outcome o = run(c.arguments, c.input);
        EXPECT_EQ(o.status, c.status) << name;
        EXPECT_EQ(o.errors, c.errors) << name;
        if (c.output == "HELP") {
            EXPECT_EQ(o.output.rfind("Uso: dissabbiatore [OPZIONI] [RISPOSTE]\n", 0), 0u) << name;
            for (const char* mention : {"--help", "--version", "README.md", "risposte.txt", "Stato di uscita"})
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
    const std::string report = "/tmp/command_line_test.report." + std::to_string(getpid());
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
    EXPECT_EQ(o.errors, "dissabbiatore: /nonexistent/rapporto.txt: No such file or directory\n");
    EXPECT_EQ(o.output, "") << "nothing runs";
    o = run({"-r", "/dev/full"}, worked);
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.errors, "Errore di scrittura del rapporto /dev/full: No space left on device\n");
    o = run({"-r"}, worked);
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.errors, "dissabbiatore: manca il file dopo -r (dissabbiatore --help per l'aiuto)\n");
}

// At a terminal, --help writes its text and nothing else: no escape
// sequence, no question to the terminal, its mode as it was.
TEST(CommandLine, HelpLeavesTheTerminalAlone) {
    struct winsize size = {25, 80, 0, 0};
    int master;
    pid_t pid = forkpty(&master, nullptr, nullptr, &size);
    if (pid == 0) {
        struct termios before, after;
        tcgetattr(0, &before);
        pid_t child = fork();
        if (child == 0) {
            execl(program.c_str(), program.c_str(), "--help", static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        waitpid(child, &status, 0);
        tcgetattr(0, &after);
        bool same = before.c_lflag == after.c_lflag && before.c_iflag == after.c_iflag;
        _exit(WIFEXITED(status) && WEXITSTATUS(status) == 0 && same ? 0 : 1);
    }
    std::string shown;
    char bytes[4096];
    for (;;) {
        struct pollfd p = {master, POLLIN, 0};
        if (poll(&p, 1, 5000) <= 0) break;
        ssize_t n = read(master, bytes, sizeof bytes);
        if (n <= 0) break;
        shown.append(bytes, size_t(n));
    }
    int status = 0;
    waitpid(pid, &status, 0);
    close(master);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status 0 and the terminal's mode kept";
    EXPECT_NE(shown.find("Uso: dissabbiatore"), std::string::npos);
    EXPECT_EQ(shown.find('\x1b'), std::string::npos) << "no escape byte";
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: command_line_test PROGRAM GOLDEN_FOLDER\n");
        return 2;
    }
    program = argv[1];
    golden = argv[2];
    return RUN_ALL_TESTS();
}
