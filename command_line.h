// The command line: options, and the file of answers.
#pragma once

#include <string>

struct CommandLine {
    enum class Action { Run, Help, Version, Fail };
    Action action = Action::Run;
    std::string answers;  // a file to read the answers from; empty or "-" for standard input
    std::string report;   // -r, --rapporto: a file for the record of the dialogue
    std::string relazione;  // --relazione: a file for the calculation report (HTML)
    std::string results;    // --risultati: a table (CSV) that the run adds its row to
    std::string error;    // with Fail: the line for standard error
};

// The files a run writes beside its transcript, one an option, in the order
// they are taken: what the option is, the file it names, and how the
// messages speak of it.
struct OutputOption {
    const char* name;                 // the long option
    char letter;                      // the short one, or 0
    std::string CommandLine::*file;   // where the file's name goes
    const char* subject;              // "il rapporto non puo'" ...
    const char* oneOnly;              // "un solo rapporto" ...
    const char* object;               // "... essere il rapporto"
};
inline constexpr OutputOption kOutputOptions[] = {
    {"rapporto", 'r', &CommandLine::report, "il rapporto non puo'", "un solo rapporto", "il rapporto"},
    {"relazione", 0, &CommandLine::relazione, "la relazione non puo'", "una sola relazione", "la relazione"},
    {"risultati", 0, &CommandLine::results, "i risultati non possono", "un solo file di risultati",
     "il file dei risultati"},
};

// Reads the arguments (argv[1] on) as getopt_long does: -h/--help,
// -V/--version, -r/--rapporto FILE (also -rFILE and --rapporto=FILE),
// --relazione FILE and --risultati FILE (also --relazione=FILE), short
// options bundled (-hV), long ones by an unambiguous prefix (--vers), "--"
// to end the options, at most one report and at most one file of answers.
CommandLine parseCommandLine(int argc, const char* const* argv);

// The text of --help, in Italian, and of --version.
extern const char kUsage[];
std::string versionLine();
