// The program run as a process for the tests of its command line and its
// files: a run's setting and outcome, a folder of the test's own, the
// other user some runs are made as.
//   (the tests' main takes PROGRAM GOLDEN_FOLDER)
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/launch.h"
#include "tests/support/program_main.h"

namespace program_runs {

using support::program;
inline const std::string& golden = support::given;  // the golden transcripts' folder
// The Windows program under Wine (COMMAND_LINE_PLATFORM=wine): the system's
// reasons are Windows's, and what only POSIX systems do is not asked.
inline const bool wine = [] {
    const char* platform = std::getenv("COMMAND_LINE_PLATFORM");
    return platform != nullptr && std::string(platform) == "wine";
}();

// The system's reason for a failure, as each platform words it.
inline std::string reason(const char* posix, const char* windows) { return wine ? windows : posix; }

#define POSIX_ONLY() \
    if (wine) GTEST_SKIP() << "POSIX systems only"

using support::fileText;
using support::Outcome;

// How a run is set up beyond its arguments and input.
struct Setting {
    std::string output;             // the file of standard output; "" for a file of the test's, "-" for closed
    const char* locale = nullptr;   // LC_ALL, when given
    uid_t user = 0;                 // run as this user (when the test is root), or as the test's
    std::string errorFile = {};     // the file of standard error; "" for one of the test's
    bool stdoutClosedPipe = false;  // standard output a pipe whose reader has gone
    long fileSizeLimit = -1;        // RLIMIT_FSIZE, in bytes, when given
};

// What another user runs and reads: a copy in a folder anyone may enter,
// since the build's own folder may be one that only its owner may (a clone
// under /root, or under any folder of mode 700). Removed at the end.
class SharedCopies {
public:
    ~SharedCopies() {
        if (!folder_.empty()) std::system(("rm -rf '" + folder_ + "'").c_str());
    }
    std::string of(const std::string& path) {
        if (folder_.empty()) {
            char name[] = "/tmp/command_line_test.shared.XXXXXX";
            if (mkdtemp(name) == nullptr || chmod(name, 0755) != 0) return path;
            folder_ = name;
        }
        const std::string copy = folder_ + "/" + std::to_string(copies_++) + "-" + path.substr(path.rfind('/') + 1);
        std::ifstream from(path, std::ios::binary);
        std::ofstream(copy, std::ios::binary) << from.rdbuf();
        return chmod(copy.c_str(), 0755) == 0 ? copy : path;
    }

private:
    std::string folder_;
    int copies_ = 0;
};
inline SharedCopies sharedCopies;

// Runs the program with `arguments`, standard input from `input`.
inline Outcome run(const std::vector<std::string>& arguments, const std::string& input, const Setting& setting = {}) {
    support::Launch launch;
    launch.arguments = arguments;
    launch.input = support::Stream::file(input);
    launch.errors =
        setting.errorFile.empty() ? support::Stream::captured() : support::Stream::file(setting.errorFile, true);
    int gone[2] = {-1, -1};
    if (setting.stdoutClosedPipe && pipe(gone) == 0) close(gone[0]);
    if (setting.output == "-")
        launch.output = support::Stream::closed();
    else if (setting.stdoutClosedPipe)
        launch.output = support::Stream::of(gone[1]);
    else if (setting.output.empty())
        launch.output = support::Stream::captured();
    else
        launch.output = support::Stream::file(setting.output, true);
    if (setting.locale) launch.environment.push_back({"LC_ALL", setting.locale});
    launch.inChild = [&setting] {
        if (setting.fileSizeLimit >= 0) {
            struct rlimit limit = {rlim_t(setting.fileSizeLimit), rlim_t(setting.fileSizeLimit)};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        if (setting.user != 0 && geteuid() == 0 &&
            (setgroups(0, nullptr) != 0 || setgid(setting.user) != 0 || setuid(setting.user) != 0))
            _exit(126);
    };
    // The other user's copy, made at its first use only (a forked child that
    // runs the program as the test's user makes none, and leaves none).
    static std::string others;
    if (setting.user != 0 && geteuid() == 0 && others.empty()) others = sharedCopies.of(program);
    Outcome o = support::run(setting.user != 0 && geteuid() == 0 ? others : program, launch);
    if (gone[1] >= 0) close(gone[1]);
    if (!setting.errorFile.empty()) o.errors = fileText(setting.errorFile);
    struct stat written;
    if (!setting.output.empty() && setting.output != "-")
        o.output =
            ::stat(setting.output.c_str(), &written) == 0 && S_ISREG(written.st_mode) ? fileText(setting.output) : "";
    return o;
}

inline void writeFile(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// A folder of the test's own, removed with what it holds.
struct Folder {
    std::string path;
    Folder() {
        std::string name = support::temporaryName("command_line_test");
        path = mkdtemp(name.data());
    }
    ~Folder() { std::system(("rm -rf '" + path + "'").c_str()); }
    std::string operator/(const std::string& name) const { return path + "/" + name; }
    // The names in the folder, one line each, sorted.
    std::string names() const { return namesIn(path); }
    static std::string namesIn(const std::string& path) {
        std::string list;
        std::FILE* ls = popen(("ls -A '" + path + "'").c_str(), "r");
        char line[4096];
        while (ls && std::fgets(line, sizeof line, ls)) list += line;
        if (ls) pclose(ls);
        return list;
    }
};

// The program with `-r report` (or another option that names a file),
// reading its answers from a pipe (whose writing end goes to `answers`)
// and writing its transcript nowhere.
inline pid_t startWithAReport(const std::string& report, int& answers, const char* option = "-r") {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return -1;
    support::Launch launch;
    launch.arguments = {option, report};
    launch.input = support::Stream::of(pipeEnds[0]);
    launch.output = support::Stream::file("/dev/null");
    launch.inChild = [&] { close(pipeEnds[1]); };
    support::Process started;
    started.start(program, launch);
    close(pipeEnds[0]);
    answers = pipeEnds[1];
    return started.pid;  // the test waits for it
}

inline int modeOf(const std::string& path) {
    struct stat file;
    return ::stat(path.c_str(), &file) == 0 ? int(file.st_mode & 07777) : -1;
}

// The user the report tests run as: nobody when the test is root (root
// may write any file, where a user may not), otherwise the test's own.
inline uid_t reportUser() { return geteuid() == 0 ? 65534 : geteuid(); }
// Gives `path` (not what a link points to) to that user.
inline void giveToUser(const std::string& path) {
    if (geteuid() == 0) (void)!lchown(path.c_str(), reportUser(), reportUser());
}
inline bool isLink(const std::string& path) {
    struct stat file;
    return ::lstat(path.c_str(), &file) == 0 && S_ISLNK(file.st_mode);
}
inline struct stat statOf(const std::string& path) {
    struct stat file = {};
    ::stat(path.c_str(), &file);
    return file;
}

}  // namespace program_runs
