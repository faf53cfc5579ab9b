// The command line: options, and the file of answers.
#pragma once

#include <string>

struct CommandLine {
    enum class Action { Run, Help, Version, Fail };
    Action action = Action::Run;
    std::string answers;  // a file to read the answers from; empty or "-" for standard input
    std::string report;   // -r, --rapporto: a file for the record of the dialogue
    std::string relazione;  // --relazione: a file for the calculation report (HTML)
    std::string error;    // with Fail: the line for standard error
};

// Reads the arguments (argv[1] on) as getopt_long does: -h/--help,
// -V/--version, -r/--rapporto FILE (also -rFILE and --rapporto=FILE),
// --relazione FILE (also --relazione=FILE), short
// options bundled (-hV), long ones by an unambiguous prefix (--vers), "--"
// to end the options, at most one report and at most one file of answers.
CommandLine parseCommandLine(int argc, const char* const* argv);

// The text of --help, in Italian, and of --version.
extern const char kUsage[];
std::string versionLine();
