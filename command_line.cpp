/*
 * Turns the program's arguments into one CommandLine value, and holds the text shown for help and
 * version. A reader walks the words once, sorting each into operand, long option or bundle of
 * short ones, and both option paths look names up in one table and end in the same step that
 * stores the result. The action in the result doubles as the loop condition: reading goes on while
 * it is Run, so help, version or the first error stops it. Errors come back as a message in the
 * result; nothing is printed here.
 */
#include "command_line.h"

#include <cstring>
#include <iterator>

// The header's extern declaration must be seen before this definition: a const array at namespace
// scope would otherwise have internal linkage and other sources could not link to it.
const char kUsage[] =
    "Uso: dissabbiatore [OPZIONI] [RISPOSTE]\n"
    "Verifica di un dissabbiatore longitudinale ideale con l'impostazione elementare:\n"
    "chiede la portata Q, la velocita' u, la larghezza B e l'altezza H della sezione\n"
    "(finche' Q/A non supera u), il diametro D e il peso specifico GS della particella,\n"
    "e mostra il calcolo del coefficiente CD, i risultati e la lunghezza totale Ltot.\n"
    "\n"
    "  RISPOSTE        legge le risposte da questo file (\"-\": lo standard input)\n"
    "  -r, --rapporto FILE   (anche -rFILE, --rapporto=FILE)\n"
    "                  scrive in FILE il dialogo come appare: domande, risposte usate,\n"
    "                  le tre schermate una dopo l'altra; prende il posto del file\n"
    "                  quando il dialogo finisce (stato 0 o 1)\n"
    "  --relazione FILE      (anche --relazione=FILE)\n"
    "                  scrive in FILE, se la verifica arriva ai risultati, la relazione\n"
    "                  di calcolo: un documento HTML da allegare al progetto, con i dati,\n"
    "                  le verifiche, i risultati, il disegno in scala e il dialogo\n"
    "  --risultati FILE      (anche --risultati=FILE)\n"
    "                  aggiunge a FILE (CSV) una riga per verifica: le risposte usate,\n"
    "                  CD, W, V, L, T, T', Ltot e gli esiti, con l'intestazione se e' nuovo\n"

    "  -h, --help      mostra questo aiuto ed esce\n"
    "  -V, --version   mostra la versione ed esce\n"
    "  --              cio' che segue e' il file di risposte, anche se comincia con -\n"
    "Le opzioni brevi si possono unire (-hV) e quelle lunghe abbreviare (--vers).\n"
    "Rapporto, relazione e risultati non sono mai le risposte, lo standard input,\n"
    "output o error, ne' \"-\" (un file di nome -: ./-), ne' uno lo stesso file\n"
    "dell'altro; se il programma e' interrotto o fallisce (stato 2 o 128+n) i loro\n"
    "file restano com'erano.\n"
    "\n"
    "Da un file o da una pipe il programma non mostra le domande e legge una\n"
    "risposta dopo l'altra, comprese le tre pause (righe vuote), per esempio:\n"
    "  dissabbiatore esempio-risposte.txt > verifica.txt\n"
    "  dissabbiatore < esempio-risposte.txt > verifica.txt\n"
    "I numeri si scrivono con il punto: 0.3, non 0,3.\n"
    "\n"
    "Stato di uscita:\n"
    "  0    dialogo concluso;\n"
    "  1    risposte mancanti nel file, o risultati senza significato fisico;\n"
    "  2    opzione sconosciuta, un secondo file di risposte o un secondo rapporto,\n"
    "       file di risposte o standard input non leggibile, rapporto o relazione\n"
    "       che non si puo' creare o scrivere o che sarebbe il file delle risposte,\n"
    "       lo standard input, output o error, o \"-\", relazione che sarebbe il\n"
    "       rapporto, uscita non scrivibile;\n"
    "  128+n terminato dal segnale n (130: Ctrl+C).\n"
    "\n"
    "Guida completa: README.md, distribuito con il programma\n"
    "(/usr/share/doc/dissabbiatore/ nel pacchetto Debian).\n";

std::string versionLine() { return std::string("dissabbiatore ") + DISSABBIATORE_VERSION + "\n"; }

namespace {

// Starts from a fresh CommandLine, so a failed reading carries no answers or output names gathered
// before the error.
CommandLine failure(const std::string& what) {
    CommandLine line;
    line.action = CommandLine::Action::Fail;
    line.error = "dissabbiatore: " + what + " (dissabbiatore --help per l'aiuto)\n";
    return line;
}

// The options, in their long and short forms (letter 0: none): help,
// version, and one for each output (an OutputOption, which takes a file).
struct Option {
    const char* name;
    char letter;
    // Null for an option that takes no file; both parsers branch on this, not on the letter.
    const OutputOption* output;
};
// The output rows point into kOutputOptions, so names, letters and target fields are kept in one
// place only.
constexpr Option kOptions[] = {{"help", 'h', nullptr},
                               {"version", 'V', nullptr},
                               {kOutputOptions[0].name, kOutputOptions[0].letter, &kOutputOptions[0]},
                               {kOutputOptions[1].name, kOutputOptions[1].letter, &kOutputOptions[1]},
                               {kOutputOptions[2].name, kOutputOptions[2].letter, &kOutputOptions[2]}};
// Catches an output added to kOutputOptions without a row here: now 2 + 3 = 5. It compares counts
// only, not which index each row uses.
static_assert(std::size(kOptions) == 2 + std::size(kOutputOptions), "an option for each output");

// The reading of the arguments, as getopt_long does it: short options
// alone or bundled (-hV, -rFILE, -r FILE), long ones whole or by an
// unambiguous prefix (--vers, --rap FILE, --rap=FILE), "--" ending them,
// and operands anywhere. The first help or version ends the reading.
class Reader {
public:
    Reader(int argc, const char* const* argv) : argc_(argc), argv_(argv) {}

    CommandLine read() {
        bool optionsEnded = false;
        for (i_ = 1; i_ < argc_ && line_.action == CommandLine::Action::Run; ++i_) {
            const char* a = argv_[i_];
            // A lone "-" is an operand, and so is an empty word, which operand() then refuses.
            // Testing a[0] first keeps a[1] from being read past the end of an empty word.
            if (optionsEnded || a[0] != '-' || a[1] == '\0')
                operand(a);
            else if (std::strcmp(a, "--") == 0)
                optionsEnded = true;
            else if (a[1] == '-')
                longOption(a);
            else
                shortOptions(a);
        }
        return line_;
    }

private:
    void operand(const char* a) {
        if (*a == '\0') return fail("nome vuoto per il file di risposte");
        // "-" counts as an answers file too, so "- dati.txt" is refused as a second one.
        if (haveAnswers_) {
            fail(std::string("un solo file di risposte, non anche '") + a + "'");
            return;
        }
        haveAnswers_ = true;
        line_.answers = a;
    }

    void longOption(const char* a) {
        const char* equals = std::strchr(a, '=');
        // The name lies between the dashes and the first '=': in "--rap=a=b" the '=' is at index
        // 5, so 5 - 2 = 3 characters give "rap", and the file is "a=b".
        const std::string name(a + 2, equals ? size_t(equals - a - 2) : std::strlen(a + 2));
        const Option* found = nullptr;
        int matches = 0;
        for (const Option& o : kOptions) {
            // An exact name wins at once, whatever prefixes matched before it, so an option whose
            // name begins another's would stay reachable.
            if (name == o.name) {
                found = &o;
                matches = 1;
                break;
            }
            // Counts the names that begin with what was typed: "--re" finds only relazione, while
            // "--r" finds three and is ambiguous.
            if (std::strncmp(o.name, name.c_str(), name.size()) == 0) {
                found = &o;
                ++matches;
            }
        }
        // An empty name, as in "--=x", is a prefix of every option, so it is tested apart to be
        // reported as unknown and not as ambiguous.
        if (name.empty() || matches == 0) return fail(std::string("opzione sconosciuta '") + a + "'");
        if (matches > 1) return fail(std::string("opzione ambigua '") + a + "'");
        // Messages about the file show the full name, even when an abbreviation was typed.
        const std::string spelled = std::string("--") + found->name;
        if (!found->output) {
            if (equals) return fail("l'opzione " + spelled + " non vuole argomenti");
            return take(*found, nullptr, spelled);
        }
        if (equals) {
            if (equals[1] == '\0') return fail("nome di file vuoto in " + spelled + "=");
            return take(*found, equals + 1, spelled);
        }
        take(*found, nextArgument(), spelled);
    }

    void shortOptions(const char* a) {
        // Stops as soon as a letter changes the action: "-hV" gives help and V is not looked at.
        for (const char* c = a + 1; *c != '\0' && line_.action == CommandLine::Action::Run; ++c) {
            const Option* found = nullptr;
            // Options with letter 0 cannot match, since the loop ends at the terminating zero.
            for (const Option& o : kOptions)
                if (o.letter == *c) found = &o;
            if (!found) return fail(std::string("opzione sconosciuta '-") + *c + "'");
            const std::string spelled = std::string("-") + *c;
            if (!found->output) {
                take(*found, nullptr, spelled);
                continue;
            }
            // The rest of the word is the file, or else the next word.
            return take(*found, c[1] != '\0' ? c + 1 : nextArgument(), spelled);
        }
    }

    // Moves the index that read() also advances, so the word taken as a file is not read again as
    // an option or operand. It is taken whatever it looks like: "-r -h" names a file "-h". Null
    // means no word is left, which take() reports.
    const char* nextArgument() { return i_ + 1 < argc_ ? argv_[++i_] : nullptr; }

    void take(const Option& o, const char* file, const std::string& spelled) {
        // An option without a file needs its own case here; falling through to the default, it
        // would be reported as missing its file.
        switch (o.letter) {
        case 'h': line_.action = CommandLine::Action::Help; return;
        case 'V': line_.action = CommandLine::Action::Version; return;
        default: break;
        }
        if (file == nullptr) return fail("manca il file dopo " + spelled);
        if (*file == '\0') return fail("nome di file vuoto dopo " + spelled);
        // "-" names standard input as the answers; as a file to write it
        // would be a file of that name, which is more often a slip.
        if (std::strcmp(file, "-") == 0)
            return fail(std::string(o.output->subject) + " essere '-'; un file di nome - si scrive ./-");
        // The member pointer selects the field of line_ to fill, so one piece of code serves all
        // the outputs.
        std::string& target = line_.*(o.output->file);
        // A non-empty field means the option was already given; this holds because empty names are
        // refused above.
        if (!target.empty()) return fail(std::string(o.output->oneOnly) + ", non anche '" + file + "'");
        target = file;
    }

    // Replaces the whole result, and the Fail action ends the loops that called for it.
    void fail(const std::string& what) { line_ = failure(what); }

    int argc_;
    const char* const* argv_;
    // Index of the word being read, shared by read() and nextArgument().
    int i_ = 1;
    CommandLine line_;
    bool haveAnswers_ = false;
};

}  // namespace

// The result holds its own copies of the names, so it does not depend on argv afterwards.
CommandLine parseCommandLine(int argc, const char* const* argv) { return Reader(argc, argv).read(); }
