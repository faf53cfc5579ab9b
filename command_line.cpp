#include "command_line.h"

#include <cstring>

const char kUsage[] =
    "Uso: dissabbiatore [OPZIONI] [RISPOSTE]\n"
    "Verifica di un dissabbiatore longitudinale ideale con l'impostazione elementare:\n"
    "chiede la portata Q, la velocita' u, la larghezza B e l'altezza H della sezione\n"
    "(finche' Q/A non supera u), il diametro D e il peso specifico GS della particella,\n"
    "e mostra il calcolo del coefficiente CD, i risultati e la lunghezza totale Ltot.\n"
    "\n"
    "  RISPOSTE        legge le risposte da questo file (\"-\": lo standard input)\n"
    "  -r, --rapporto FILE\n"
    "                  scrive in FILE il dialogo come appare: domande, risposte usate,\n"
    "                  le tre schermate una dopo l'altra\n"
    "  -h, --help      mostra questo aiuto ed esce\n"
    "  -V, --version   mostra la versione ed esce\n"
    "\n"
    "Da un file o da una pipe il programma non mostra le domande e legge una\n"
    "risposta dopo l'altra, comprese le tre pause (righe vuote), per esempio:\n"
    "  dissabbiatore risposte.txt > verifica.txt\n"
    "  dissabbiatore < risposte.txt > verifica.txt\n"
    "I numeri si scrivono con il punto: 0.3, non 0,3.\n"
    "\n"
    "Stato di uscita: 0 dialogo concluso; 1 risposte mancanti nel file;\n"
    "2 uscita non scrivibile, opzione sconosciuta o file di risposte non leggibile;\n"
    "128+n terminato dal segnale n (130: Ctrl+C).\n"
    "\n"
    "Guida completa: README.md, distribuito con il programma.\n";

std::string versionLine() { return std::string("dissabbiatore ") + DISSABBIATORE_VERSION + "\n"; }

namespace {

CommandLine failure(const std::string& what) {
    CommandLine line;
    line.action = CommandLine::Action::Fail;
    line.error = "dissabbiatore: " + what + " (dissabbiatore --help per l'aiuto)\n";
    return line;
}

}  // namespace

CommandLine parseCommandLine(int argc, const char* const* argv) {
    CommandLine line;
    bool optionsEnded = false, haveAnswers = false;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (!optionsEnded && a[0] == '-' && a[1] != '\0') {
            if (std::strcmp(a, "--") == 0) {
                optionsEnded = true;
            } else if (std::strcmp(a, "-h") == 0 || std::strcmp(a, "--help") == 0) {
                line.action = CommandLine::Action::Help;
                return line;
            } else if (std::strcmp(a, "-V") == 0 || std::strcmp(a, "--version") == 0) {
                line.action = CommandLine::Action::Version;
                return line;
            } else if (std::strcmp(a, "-r") == 0 || std::strcmp(a, "--rapporto") == 0) {
                if (i + 1 == argc) return failure(std::string("manca il file dopo ") + a);
                line.report = argv[++i];
                if (line.report.empty()) return failure(std::string("nome di file vuoto dopo ") + a);
            } else if (std::strncmp(a, "--rapporto=", 11) == 0) {
                line.report = a + 11;
                if (line.report.empty()) return failure("nome di file vuoto in --rapporto=");
            } else {
                return failure(std::string("opzione sconosciuta '") + a + "'");
            }
            continue;
        }
        if (haveAnswers) return failure(std::string("un solo file di risposte, non anche '") + a + "'");
        haveAnswers = true;
        line.answers = a;
    }
    return line;
}
