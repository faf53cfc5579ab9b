// The report's and the relazione's files against another user and against
// accidents: a name swapped between the check and the open, a link planted
// in a shared folder at any part of the name, one new file under two names,
// what a file carries that a rename would lose (extended attributes, access
// lists, a mount on its name), and a write in place that a full disk, a
// size limit or a signal must not cut.
//   report_files_test PROGRAM GOLDEN_FOLDER
#include <signal.h>
#include <sys/mount.h>
#include <sys/xattr.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <random>

#include "tests/e2e/program_runs.h"

namespace {

using namespace program_runs;

#define ROOT_ONLY() \
    if (geteuid() != 0) GTEST_SKIP() << "another user's files need root to make"

// A sticky folder that anyone may write, as /tmp, in a folder anyone may
// enter, and a file of the victim's (root's) own, mode 600, beside it.
struct SharedFolder {
    Folder folder;
    std::string shared = folder / "condivisa", precious = folder / "prezioso.txt";
    SharedFolder() {
        chmod(folder.path.c_str(), 0755);
        mkdir(shared.c_str(), 0777);
        chmod(shared.c_str(), 01777);
        writeFile(precious, "victim\n");
        chmod(precious.c_str(), 0600);
    }
};

// Runs `step` as the other user (nobody) in a child process; its pid.
pid_t asOtherUser(const std::function<void()>& step) {
    pid_t pid = fork();
    if (pid == 0) {
        if (setgroups(0, nullptr) != 0 || setgid(reportUser()) != 0 || setuid(reportUser()) != 0) _exit(126);
        step();
        _exit(0);
    }
    return pid;
}

// Another user swaps a name in the shared folder, over and over, between a
// file of their own and a link to the victim's file, while the victim runs
// the program on that name: the victim's file is never written, whatever
// the moment of the swap.
TEST(ReportFiles, ANameSwappedBetweenCheckAndOpen) {
    ROOT_ONLY();
    SharedFolder place;
    const std::string name = place.shared + "/condiviso.rep";
    for (const char* option : {"-r", "--relazione"}) {
        pid_t swapper = asOtherUser([&] {
            const std::string own = place.shared + "/mio", link = place.shared + "/link";
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
            while (std::chrono::steady_clock::now() < until) {
                writeFile(own, "mine\n");
                rename(own.c_str(), name.c_str());
                symlink(place.precious.c_str(), link.c_str());
                rename(link.c_str(), name.c_str());
            }
        });
        ASSERT_GT(swapper, 0);
        int runs = 0;
        for (int status = 0; waitpid(swapper, &status, WNOHANG) == 0; ++runs)
            run({option, name, golden + "/worked_example.in"}, "/dev/null", Setting{"/dev/null"});
        EXPECT_GT(runs, 20) << option;
        EXPECT_EQ(fileText(place.precious), "victim\n") << option << ", after " << runs << " runs";
    }
}

// A link that another user planted in a shared folder is not followed at
// any part of the name: not as the file, not as a folder on the way.
TEST(ReportFiles, ALinkPlantedAtAnyPartOfTheName) {
    ROOT_ONLY();
    SharedFolder place;
    const std::string docs = place.folder / "documenti";
    mkdir(docs.c_str(), 0700);
    writeFile(docs + "/note.rep", "victim's notes\n");
    const struct {
        std::string link, target, report;
    } cases[] = {
        {place.shared + "/lavoro", docs, place.shared + "/lavoro/note.rep"},
        {place.shared + "/lavoro2", docs, place.shared + "/lavoro2/nuovo.rep"},
        {place.shared + "/rapporto.txt", place.precious, place.shared + "/rapporto.txt"},
        {place.shared + "/nuovo.txt", place.folder / "nuovo.txt", place.shared + "/nuovo.txt"},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(symlink(c.target.c_str(), c.link.c_str()), 0);
        ASSERT_EQ(lchown(c.link.c_str(), reportUser(), reportUser()), 0);
        for (const char* option : {"-r", "--relazione"}) {
            Outcome o = run({option, c.report, golden + "/worked_example.in"}, "/dev/null");
            EXPECT_EQ(o.status, 2) << c.report;
            EXPECT_EQ(o.errors, "dissabbiatore: " + c.report + ": Permission denied\n");
        }
    }
    EXPECT_EQ(fileText(place.precious), "victim\n");
    EXPECT_EQ(fileText(docs + "/note.rep"), "victim's notes\n");
    EXPECT_EQ(Folder::namesIn(docs), "note.rep\n");
    EXPECT_EQ(fileText(place.folder / "nuovo.txt"), "");
    // One of the user's own, and one of the folder's owner (root's here
    // too), are followed, at any part.
    const std::string own = place.shared + "/mia-cartella";
    ASSERT_EQ(symlink(docs.c_str(), own.c_str()), 0);
    EXPECT_EQ(run({"-r", own + "/note.rep", golden + "/worked_example.in"}, "/dev/null").status, 0);
    EXPECT_EQ(fileText(docs + "/note.rep"), fileText(golden + "/worked_example.report"));
}

// One new file under two names (a link to a file not made yet) is refused
// as one existing file is: the relazione would take the report's place.
TEST(ReportFiles, OneNewFileUnderTwoNames) {
    POSIX_ONLY();
    Folder folder;
    ASSERT_EQ(symlink("x", (folder / "l").c_str()), 0);
    for (const auto& names : std::vector<std::pair<std::string, std::string>>{
             {folder / "x", folder / "l"}, {folder / "l", folder / "x"}, {folder / "x", folder / "./x"}}) {
        Outcome o = run({"-r", names.first, "--relazione", names.second, golden + "/worked_example.in"}, "/dev/null");
        EXPECT_EQ(o.status, 2) << names.first << " " << names.second;
        EXPECT_EQ(o.errors, "dissabbiatore: " + names.second + ": la relazione non puo' essere il rapporto\n");
        EXPECT_EQ(folder.names(), "l\n") << "nothing made";
    }
}

// A file with extended attributes or an access list keeps them (and its
// inode): it is written in place, where a rename would drop them.
TEST(ReportFiles, WhatAFileCarriesIsKept) {
    POSIX_ONLY();
    Folder folder;
    const std::string report = folder / "rapporto.txt";
    writeFile(report, "earlier\n");
    if (setxattr(report.c_str(), "user.progetto", "A12", 3, 0) != 0)
        GTEST_SKIP() << "no user attributes here: " << std::strerror(errno);
    // user::rw- user:65534:rw- group::--- mask::rw- other::---
    struct Entry {
        uint16_t tag, permissions;
        uint32_t id;
    };
    const uint32_t version = 2;
    const Entry entries[] = {{0x01, 6, 0xffffffffu}, {0x02, 6, 65534}, {0x04, 0, 0xffffffffu},
                             {0x10, 6, 0xffffffffu}, {0x20, 0, 0xffffffffu}};
    std::string acl(reinterpret_cast<const char*>(&version), 4);
    acl.append(reinterpret_cast<const char*>(entries), sizeof entries);
    const bool withAcl = setxattr(report.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) == 0;
    const ino_t inode = statOf(report).st_ino;
    const mode_t mode = statOf(report).st_mode;
    Outcome o = run({"-r", report, golden + "/worked_example.in"}, "/dev/null");
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(fileText(report), fileText(golden + "/worked_example.report"));
    char value[16] = {};
    EXPECT_EQ(getxattr(report.c_str(), "user.progetto", value, sizeof value), 3);
    EXPECT_STREQ(value, "A12");
    EXPECT_EQ(statOf(report).st_ino, inode) << "written in place";
    EXPECT_EQ(statOf(report).st_mode, mode) << "the mask stays the mask";
    if (withAcl) {
        char kept[256];
        const ssize_t size = getxattr(report.c_str(), "system.posix_acl_access", kept, sizeof kept);
        EXPECT_EQ(std::string(kept, size_t(std::max<ssize_t>(size, 0))), acl) << "the access list as it was";
    }
    EXPECT_EQ(folder.names(), "rapporto.txt\n");
}

// A file mounted on its name (mount --bind), which no rename can replace,
// is found before the dialogue and written in place.
TEST(ReportFiles, AFileMountedOnItsName) {
    ROOT_ONLY();
    Folder folder;
    const std::string source = folder / "sorgente.txt", report = folder / "rapporto.txt";
    writeFile(source, "earlier\n");
    writeFile(report, "");
    if (mount(source.c_str(), report.c_str(), nullptr, MS_BIND, nullptr) != 0)
        GTEST_SKIP() << "no bind mount here: " << std::strerror(errno);
    Outcome o = run({"-r", report, golden + "/worked_example.in"}, "/dev/null");
    umount(report.c_str());
    EXPECT_EQ(o.status, 0) << o.errors;
    EXPECT_EQ(fileText(source), fileText(golden + "/worked_example.report"));
}

// Written in place over a file with two names: the earlier file stays
// whole where the new one cannot have its room (a size limit, a full
// disk), with the real cause; written, none of a longer old tail is left.
TEST(ReportFiles, AWriteInPlaceThatCannotHaveItsRoom) {
    POSIX_ONLY();
    Folder folder;
    const std::string report = folder / "rapporto.txt", other = folder / "altro-nome.txt";
    const std::string earlier(80000, 'e');
    writeFile(report, earlier);
    ASSERT_EQ(link(report.c_str(), other.c_str()), 0);
    Setting limited;
    limited.output = "/dev/null";
    limited.fileSizeLimit = 1024;
    Outcome o = run({"-r", report, golden + "/worked_example.in"}, "/dev/null", limited);
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.errors, "Errore di scrittura del rapporto " + report + ": File too large\n");
    EXPECT_EQ(fileText(report), earlier);
    o = run({"-r", report, golden + "/worked_example.in"}, "/dev/null", Setting{"/dev/null"});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(fileText(other), fileText(golden + "/worked_example.report")) << "no old tail";

    if (geteuid() != 0) return;
    const std::string small = folder / "piccolo";
    mkdir(small.c_str(), 0755);
    if (mount("tmpfs", small.c_str(), "tmpfs", 0, "size=8k") != 0) return;
    // The relazione, of several pages of the disk, where one is left.
    const std::string full = small + "/relazione.html";
    writeFile(full, "earlier\n");
    ASSERT_EQ(link(full.c_str(), (small + "/altro").c_str()), 0);
    writeFile(small + "/riempie", std::string(4000, 'f'));
    o = run({"--relazione", full, golden + "/worked_example.in"}, "/dev/null", Setting{"/dev/null"});
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.errors, "Errore di scrittura della relazione " + full + ": No space left on device\n");
    EXPECT_EQ(fileText(full), "earlier\n");
    umount(small.c_str());
}

// The file beside the report says whose it is: a SIGKILL, which nothing
// can catch, leaves a file a user can tell.
TEST(ReportFiles, TheFileBesideTheReportSaysWhoseItIs) {
    POSIX_ONLY();
    Folder folder;
    int answers = -1;
    pid_t pid = startWithAReport(folder / "rapporto.txt", answers);
    ASSERT_GT(pid, 0);
    for (int i = 0; i < 1000 && folder.names().empty(); ++i) usleep(10000);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    close(answers);
    const std::string left = folder.names();
    EXPECT_EQ(left.rfind(".rapporto.txt.dissabbiatore-", 0), 0u) << left;
    EXPECT_EQ(left.size(), std::string(".rapporto.txt.dissabbiatore-XXXXXX\n").size()) << left;
}

// A signal during the final write in place (a long relazione over a file of
// two names) leaves the earlier file or the whole new one, never a part.
TEST(ReportFiles, ASignalDuringTheWriteInPlace) {
    POSIX_ONLY();
    if (fileText(program).rfind("#!", 0) == 0)
        GTEST_SKIP() << "the program runs through an emulator's script: too slow for long writes (the native build holds it)";
    Folder folder;
    const std::string answers = folder / "risposte.txt";
    std::string text = "150\n0.3\n";
    for (int i = 0; i < 40000; ++i) text += "0.1\n0.1\n";
    text += "1.3\n0.7\n0.45\n26\n\n\n\n";
    writeFile(answers, text);
    const std::string relazione = folder / "relazione.html", other = folder / "altra.html";
    writeFile(relazione, "earlier\n");
    ASSERT_EQ(link(relazione.c_str(), other.c_str()), 0);
    ASSERT_EQ(run({"--relazione", relazione, answers}, "/dev/null", Setting{"/dev/null"}).status, 0);
    const std::string whole = fileText(relazione);
    const size_t date = whole.find("<span id=\"data\">");
    ASSERT_NE(date, std::string::npos);
    std::mt19937 random(20270105);
    int cut = 0, signalled = 0;
    for (int round = 0; round < 12; ++round) {
        writeFile(relazione, "earlier\n");
        const int sig = round % 3 == 0 ? SIGTERM : round % 3 == 1 ? SIGUSR1 : SIGHUP;
        support::Launch launch;
        launch.arguments = {"--relazione", relazione, answers};
        launch.input = support::Stream::file("/dev/null");
        launch.output = support::Stream::file("/dev/null");
        launch.errors = support::Stream::file("/dev/null");
        support::Process started;
        ASSERT_TRUE(started.start(program, launch));
        // The signal as soon as the file changes (its write has begun), or
        // a little later.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (statOf(relazione).st_size == 8 && std::chrono::steady_clock::now() < until) {
        }
        usleep(useconds_t(std::uniform_int_distribution<int>(0, 8000)(random)));
        kill(started.pid, sig);
        const Outcome o = started.waitForEnd(30);
        if (o.status == 128 + sig) ++signalled;
        const std::string now = fileText(relazione);
        if (now != "earlier\n" && (now.size() != whole.size() || now.compare(0, date, whole, 0, date) != 0)) {
            ++cut;
            ADD_FAILURE() << "round " << round << ", signal " << sig << ": a file of " << now.size() << " bytes";
        }
    }
    EXPECT_EQ(cut, 0);
    EXPECT_GT(signalled, 0) << "some signals came during the write";
}

// What a report keeps and what an ending takes away, case by case.
TEST(ReportFiles, WhatAReportKeepsAndWhatAnEndingTakesAway) {
    POSIX_ONLY();
    const std::string worked = golden + "/worked_example.in", expected = fileText(golden + "/worked_example.report");
    {  // a new report: 0666 less the umask
        Folder folder;
        const mode_t mask = umask(002);
        EXPECT_EQ(run({"-r", folder / "nuovo.txt", worked}, "/dev/null", Setting{"/dev/null"}).status, 0);
        umask(mask);
        EXPECT_EQ(modeOf(folder / "nuovo.txt"), 0664);
    }
    if (geteuid() == 0) {  // a replaced report keeps its group, of another group than the user's own
        Folder folder;
        const std::string report = folder / "rapporto.txt";
        writeFile(report, "earlier\n");
        ASSERT_EQ(chown(report.c_str(), 0, 4242), 0);
        ASSERT_EQ(chmod(report.c_str(), 0640), 0);
        const ino_t inode = statOf(report).st_ino;
        EXPECT_EQ(run({"-r", report, worked}, "/dev/null", Setting{"/dev/null"}).status, 0);
        EXPECT_EQ(fileText(report), expected);
        EXPECT_NE(statOf(report).st_ino, inode) << "replaced";
        EXPECT_EQ(statOf(report).st_gid, 4242u);
        EXPECT_EQ(modeOf(report), 0640);
    }
    if (geteuid() == 0) {  // a link of the shared folder's own owner is followed
        Folder folder;
        chmod(folder.path.c_str(), 0755);
        const std::string shared = folder / "sua", target = folder / "destinazione.txt";
        mkdir(shared.c_str(), 01777);
        chmod(shared.c_str(), 01777);
        ASSERT_EQ(chown(shared.c_str(), reportUser(), reportUser()), 0);
        ASSERT_EQ(symlink(target.c_str(), (shared + "/link").c_str()), 0);
        ASSERT_EQ(lchown((shared + "/link").c_str(), reportUser(), reportUser()), 0);
        EXPECT_EQ(run({"-r", shared + "/link", worked}, "/dev/null", Setting{"/dev/null"}).status, 0);
        EXPECT_EQ(fileText(target), expected);
    }
    for (const bool tooLong : {false, true}) {  // an ending takes every unfinished file away
        Folder folder;
        const std::string report = folder / (tooLong ? std::string(250, 'r') : "rapporto.txt");
        int answers = -1;
        support::Launch launch;
        int pipeEnds[2];
        ASSERT_EQ(pipe(pipeEnds), 0);
        launch.arguments = {"-r", report, "--relazione", folder / "relazione.html"};
        launch.input = support::Stream::of(pipeEnds[0]);
        launch.output = support::Stream::file("/dev/null");
        launch.inChild = [&] { close(pipeEnds[1]); };
        support::Process started;
        ASSERT_TRUE(started.start(program, launch));
        close(pipeEnds[0]);
        answers = pipeEnds[1];
        auto files = [&] {
            const std::string names = folder.names();
            return std::count(names.begin(), names.end(), '\n');
        };
        for (int i = 0; i < 1000 && files() < 2; ++i) usleep(10000);
        EXPECT_EQ(files(), 2) << folder.names();
        kill(started.pid, SIGUSR1);
        EXPECT_EQ(started.waitForEnd(10).status, 128 + SIGUSR1);
        close(answers);
        EXPECT_EQ(folder.names(), "") << (tooLong ? "the file made in place" : "both hidden files");
    }
}

}  // namespace

namespace {

// The results table: one row a run added to one file, a header when it is
// new or empty, whole rows and one header from runs that add at once, a row
// that says why for a run without results; refused as the other outputs are.
TEST(ResultsTable, OneRowARun) {
    POSIX_ONLY();
    Folder folder;
    const std::string table = folder / "risultati.csv";
    const std::string header =
        "Q [l/s],u [m/s],B [m],H [m],D [mm],GS [kN/m^3],CD,W [m/s],V [m/s],L [m],T [s],T' [s],Ltot [m],"
        "sezione,convergenza,esito\r\n";
    const std::string worked = "150,0.3,1.3,0.7,0.45,26,2.041453,0.08741221,0.04637253,2.553498,15.09514,15.49122,"
                               "3.253498,soddisfatta,raggiunta,verifica conclusa\r\n";
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(run({"--risultati", table, golden + "/worked_example.in"}, "/dev/null", Setting{"/dev/null"}).status, 0);
    EXPECT_EQ(fileText(table), header + worked + worked + worked);

    Outcome o = run({"--risultati", table, golden + "/diameter_zero.in"}, "/dev/null", Setting{"/dev/null"});
    EXPECT_EQ(o.status, 1);
    o = run({"--risultati", table, golden + "/input_ends_in_section.in"}, "/dev/null", Setting{"/dev/null"});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(fileText(table), header + worked + worked + worked +
                                   "150,0.3,1.3,0.7,0,26,inf,,,,,,,soddisfatta,raggiunta,\"Risultato senza significato "
                                   "fisico: V <= 0, la particella non sedimenta\"\r\n"
                                   "150,0.3,0.5,0,,,,,,,,,,non soddisfatta,,Dati in ingresso esauriti: la verifica "
                                   "della sezione non e' soddisfatta\r\n");

    // Eight runs at once on a new file: eight whole rows, one header (and
    // again, on new files, so that the runs meet at the start).
    std::string eight = header;
    for (int i = 0; i < 8; ++i) eight += worked;
    for (int round = 0; round < 8; ++round) {
        const std::string shared = folder / ("insieme-" + std::to_string(round) + ".csv");
        std::vector<pid_t> runs;
        for (int i = 0; i < 8; ++i) {
            pid_t pid = fork();
            if (pid == 0)
                _exit(run({"--risultati", shared, golden + "/worked_example.in"}, "/dev/null", Setting{"/dev/null"})
                          .status);
            runs.push_back(pid);
        }
        for (pid_t pid : runs) {
            int status = 0;
            waitpid(pid, &status, 0);
            EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0);
        }
        EXPECT_EQ(fileText(shared), eight) << "round " << round;
    }

    // Refused as the other outputs are.
    const std::string report = folder / "rapporto.txt";
    o = run({"-r", report, "--risultati", report, golden + "/worked_example.in"}, "/dev/null");
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.errors, "dissabbiatore: " + report + ": i risultati non possono essere il rapporto\n");
    o = run({"--relazione", table, "--risultati", table, golden + "/worked_example.in"}, "/dev/null");
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.errors, "dissabbiatore: " + table + ": i risultati non possono essere la relazione\n");
    Setting toFile;
    toFile.output = folder / "uscita.txt";
    o = run({"--risultati", toFile.output, golden + "/worked_example.in"}, "/dev/null", toFile);
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.errors, "dissabbiatore: " + toFile.output + ": i risultati non possono essere lo standard output\n");
    o = run({"--risultati", "/nonexistent/r.csv", golden + "/worked_example.in"}, "/dev/null");
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.errors, "dissabbiatore: /nonexistent/r.csv: No such file or directory\n");
    o = run({"--risultati", "-"}, "/dev/null");
    EXPECT_EQ(o.errors,
              "dissabbiatore: i risultati non possono essere '-'; un file di nome - si scrive ./- "
              "(dissabbiatore --help per l'aiuto)\n");
}

}  // namespace
