// The command line read as getopt_long reads it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command_line.h"

namespace {

// Builds an argument list the way main receives it, with the program's name at index 0, so an
// empty list of words still gives a count of 1. Unlike main's argv, the array has no null pointer
// after the last word: only the count marks its end.
CommandLine parse(std::vector<const char*> words) {
    // The vector is taken by value, so this insertion leaves the caller's table row as it was.
    words.insert(words.begin(), "dissabbiatore");
    return parseCommandLine(int(words.size()), words.data());
}

// What a reading gives, in a word: "help", "version", "fail: <line>", or
// "run" with the answers, the report and any relazione.
std::string outcome(const CommandLine& line) {
    // Help and version give a bare word: file names read before them would not show in the result.
    switch (line.action) {
    case CommandLine::Action::Help: return "help";
    case CommandLine::Action::Version: return "version";
    // Cuts the closing pointer to the help, so that table rows hold just the part that differs:
    // "dissabbiatore: opzione sconosciuta '-x' (dissabbiatore --help per l'aiuto)" and its newline
    // become "dissabbiatore: opzione sconosciuta '-x'". If the pointer is absent, find gives npos
    // and substr keeps the whole line, newline included, which then matches no row.
    case CommandLine::Action::Fail: return "fail: " + line.error.substr(0, line.error.find(" (dissabbiatore --help"));
    case CommandLine::Action::Run: break;
    }
    // Answers and report appear even when empty, while relazione is added only when set, so rows
    // that don't concern it stay short.
    return "run answers=" + line.answers + " report=" + line.report +
           (line.relazione.empty() ? "" : " relazione=" + line.relazione);
}

// Words are read left to right and the first one that decides wins: "-hx" is help, but "-xh" fails
// on x. An option that needs a file takes the next word whatever it looks like, so "-r -- a.txt"
// names the report "--". A long name may be shortened while it stays unique: "--ra" is enough,
// "--r" also fits --relazione.
TEST(Options, ReadAsGetoptLongReadsThem) {
    const struct {
        std::vector<const char*> words;
        const char* outcome;
    } cases[] = {
        {{}, "run answers= report="},
        {{"a.txt"}, "run answers=a.txt report="},
        {{"-"}, "run answers=- report="},
        {{"-h"}, "help"},
        {{"--help"}, "help"},
        {{"--he"}, "help"},
        {{"-V"}, "version"},
        {{"--version"}, "version"},
        {{"--vers"}, "version"},
        {{"-hV"}, "help"},
        {{"-Vh"}, "version"},
        {{"--help", "--colore"}, "help"},
        {{"-r", "r.txt", "a.txt"}, "run answers=a.txt report=r.txt"},
        {{"-rr.txt", "a.txt"}, "run answers=a.txt report=r.txt"},
        {{"a.txt", "-r", "r.txt"}, "run answers=a.txt report=r.txt"},
        {{"--rapporto", "r.txt"}, "run answers= report=r.txt"},
        {{"--rapporto=r.txt"}, "run answers= report=r.txt"},
        {{"--rap", "r.txt"}, "run answers= report=r.txt"},
        {{"--ra=r.txt"}, "run answers= report=r.txt"},
        {{"--r=r.txt"}, "fail: dissabbiatore: opzione ambigua '--r=r.txt'"},
        {{"--relazione", "v.html", "a.txt"}, "run answers=a.txt report= relazione=v.html"},
        {{"--rel=v.html", "-r", "r.txt"}, "run answers= report=r.txt relazione=v.html"},
        {{"--relazione"}, "fail: dissabbiatore: manca il file dopo --relazione"},
        {{"--relazione="}, "fail: dissabbiatore: nome di file vuoto in --relazione="},
        {{"--relazione", "a", "--rel", "b"}, "fail: dissabbiatore: una sola relazione, non anche 'b'"},
        {{"-r", "-h"}, "run answers= report=-h"},
        {{"-r", "--", "a.txt"}, "run answers=a.txt report=--"},
        {{"--", "-h"}, "run answers=-h report="},
        {{"--", "--", }, "run answers=-- report="},
        {{"-Vr"}, "version"},
        {{"-x"}, "fail: dissabbiatore: opzione sconosciuta '-x'"},
        {{"-hx"}, "help"},
        {{"-xh"}, "fail: dissabbiatore: opzione sconosciuta '-x'"},
        {{"--colore"}, "fail: dissabbiatore: opzione sconosciuta '--colore'"},
        {{"--colore=rosso"}, "fail: dissabbiatore: opzione sconosciuta '--colore=rosso'"},
        {{"--=r.txt"}, "fail: dissabbiatore: opzione sconosciuta '--=r.txt'"},
        {{"--helpme"}, "fail: dissabbiatore: opzione sconosciuta '--helpme'"},
        {{"--help=yes"}, "fail: dissabbiatore: l'opzione --help non vuole argomenti"},
        {{"--vers=1"}, "fail: dissabbiatore: l'opzione --version non vuole argomenti"},
        {{"-r"}, "fail: dissabbiatore: manca il file dopo -r"},
        {{"--rap"}, "fail: dissabbiatore: manca il file dopo --rapporto"},
        {{"-r", ""}, "fail: dissabbiatore: nome di file vuoto dopo -r"},
        {{"--rapporto="}, "fail: dissabbiatore: nome di file vuoto in --rapporto="},
        {{"-r", "a", "-r", "b"}, "fail: dissabbiatore: un solo rapporto, non anche 'b'"},
        {{"-ra", "--rapporto=b"}, "fail: dissabbiatore: un solo rapporto, non anche 'b'"},
        {{"a.txt", "b.txt"}, "fail: dissabbiatore: un solo file di risposte, non anche 'b.txt'"},
        {{""}, "fail: dissabbiatore: nome vuoto per il file di risposte"},
        {{"--", ""}, "fail: dissabbiatore: nome vuoto per il file di risposte"},
        {{"-r", "-"}, "fail: dissabbiatore: il rapporto non puo' essere '-'; un file di nome - si scrive ./-"},
        {{"--rapporto=-"}, "fail: dissabbiatore: il rapporto non puo' essere '-'; un file di nome - si scrive ./-"},
        {{"--relazione", "-"}, "fail: dissabbiatore: la relazione non puo' essere '-'; un file di nome - si scrive ./-"},
        {{"-r", "./-"}, "run answers= report=./-"},
    };
    for (const auto& c : cases) {
        std::string words;
        // The quotes make an empty word visible in a failure message: the row with "-r" and ""
        // prints as '-r' ''.
        for (const char* w : c.words) words += std::string(" '") + w + "'";
        // EXPECT_EQ lets the loop go on after a mismatch, so one run reports every failing row.
        EXPECT_EQ(outcome(parse(c.words)), c.outcome) << words;
    }
}

TEST(Options, AFailureIsOneLineThatPointsToTheHelp) {
    const CommandLine line = parse({"-x"});
    // Compares the entire error, with the help pointer and the single final newline that outcome()
    // strips from the table's results.
    EXPECT_EQ(line.error, "dissabbiatore: opzione sconosciuta '-x' (dissabbiatore --help per l'aiuto)\n");
}

}  // namespace
