// Runs the program on random redirected inputs and checks that every run
// ends within a time limit (a second unless told), with status 0 and
// nothing on standard error, or with status 1 and one of the messages for
// input that ran out or results that mean nothing. With a reference (another build of the program, for
// another platform or arithmetic), every run must also give the
// reference's bytes and status; with --any-nan-sign a NaN shown as "-nan"
// (glibc, sign set) and one shown as " nan" (Windows) count as the same;
// with --retry-unstarted a run that ends as the program never does (a
// failure with nothing on standard error, status 127: under an emulator), is
// said and run again.
//   random_runs PROGRAM [RUNS] [SEED] [--reference PROGRAM] [--limit SECONDS] [--any-nan-sign]
//               [--retry-unstarted]
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "tests/support/launch.h"

namespace {

// The one line of a run that ends with status 1: input that ran out, or
// results that mean nothing.
bool statusOneMessage(const std::string& errors) {
    static const std::string kMeaningless = "Risultato senza significato fisico: ";
    return errors == "Dati in ingresso esauriti: la verifica della sezione non e' soddisfatta\n" ||
           errors == "Dati in ingresso esauriti: mancano risposte\n" ||
           (errors.compare(0, kMeaningless.size(), kMeaningless) == 0 && errors.find('\n') == errors.size() - 1);
}

std::string randomField(std::mt19937_64& rng) {
    auto pick = [&](int n) { return int(rng() % unsigned(n)); };
    const double real = std::ldexp(double(pick(100000)) / 1000.0, pick(40) - 20);
    const int whole = pick(2000) - 200;
    char text[96];
    switch (pick(12)) {
    case 0: std::snprintf(text, sizeof text, "%d", whole); break;
    case 1: std::snprintf(text, sizeof text, "%.3f", real); break;
    case 2: std::snprintf(text, sizeof text, "%ge%d", real, pick(80) - 40); break;
    case 3: std::snprintf(text, sizeof text, "&H%X", unsigned(whole)); break;
    case 4: std::snprintf(text, sizeof text, "&O%o", unsigned(pick(5000))); break;
    case 5: std::snprintf(text, sizeof text, "&B%d%d%d", pick(2), pick(2), pick(2)); break;
    case 6: std::snprintf(text, sizeof text, "\"%d %d\"", whole, pick(100)); break;
    case 7: std::snprintf(text, sizeof text, "%dd%d", whole, pick(20) - 10); break;
    case 8: std::snprintf(text, sizeof text, "-%g", real); break;
    case 9: std::snprintf(text, sizeof text, "%s", pick(2) ? "nan." : "inf."); break;
    case 10: std::snprintf(text, sizeof text, "%d.%d.%d", whole, pick(100), pick(10)); break;
    default: std::snprintf(text, sizeof text, "%g", real); break;
    }
    return text;
}

std::string randomInput(std::mt19937_64& rng) {
    static const char kSeparators[] = {' ', '\t', ',', '\r', '\n', '\n', '\n'};
    std::string input;
    int fields = int(rng() % 20);
    for (int i = 0; i < fields; ++i) {
        switch (rng() % 10) {
        case 0: {  // random bytes
            int n = int(rng() % 80);
            for (int j = 0; j < n; ++j) input += char(rng() % 256);
            break;
        }
        case 1: input += std::string(size_t(rng() % 120), char('0' + rng() % 10)); break;  // long digit runs
        default: input += randomField(rng); break;
        }
        input += kSeparators[rng() % sizeof kSeparators];
    }
    return input;
}

using support::Outcome;

// One run: `input` on standard input, both outputs captured, killed past
// `limit` seconds.
Outcome runOnce(const char* program, const std::string& input, double limit) {
    support::Launch launch;
    launch.input = support::Stream::text(input);
    launch.output = support::Stream::captured();
    launch.errors = support::Stream::captured();
    Outcome outcome = support::run(program, launch, limit);
    if (outcome.seconds > limit) outcome.timedOut = true;
    return outcome;
}

// " nan" for every "-nan": the same width, so the print zones do not move.
std::string withoutNanSigns(std::string text) {
    for (size_t at = text.find("-nan"); at != std::string::npos; at = text.find("-nan", at)) text[at] = ' ';
    return text;
}

void show(const std::string& input) {
    for (unsigned char c : input) std::printf(c >= 32 && c < 127 && c != '\\' ? "%c" : "\\x%02x", c);
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    const char* reference = nullptr;
    double limit = 1.0;
    bool anyNanSign = false, retryUnstarted = false;
    std::vector<const char*> positional;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--reference" && i + 1 < argc)
            reference = argv[++i];
        else if (a == "--limit" && i + 1 < argc)
            limit = std::atof(argv[++i]);
        else if (a == "--any-nan-sign")
            anyNanSign = true;
        else if (a == "--retry-unstarted")
            retryUnstarted = true;
        else
            positional.push_back(argv[i]);
    }
    if (positional.empty() || limit <= 0) {
        std::fprintf(stderr,
                     "usage: %s PROGRAM [RUNS] [SEED] [--reference PROGRAM] [--limit SECONDS] [--any-nan-sign]"
                     " [--retry-unstarted]\n",
                     argv[0]);
        return 2;
    }
    const char* program = positional[0];
    long runs = positional.size() > 1 ? std::atol(positional[1]) : 300;
    unsigned long seed = positional.size() > 2 ? std::strtoul(positional[2], nullptr, 10) : 20261222;
    long compared = 0;
    long passed = 0, failed = 0;
    double slowest = 0;
    std::string slowestInput;
    unsigned long slowestSeed = seed;
    for (long i = 0; i < runs; ++i) {
        // Each run has a seed of its own: `random_runs PROGRAM 1 SEED` runs it again.
        const unsigned long runSeed = seed + static_cast<unsigned long>(i);
        std::mt19937_64 rng(runSeed);
        std::string input = randomInput(rng);
        Outcome o = runOnce(program, input, limit);
        // An ending the program never gives: a failure with nothing said
        // on standard error (the program names every failure), or the
        // loader's status 127. Under an emulator on a busy machine (Wine)
        // a process can lose its streams or fail to start so. It is said,
        // and run again, twice at most.
        auto emulatorFault = [](const Outcome& r) { return r.status != 0 && (r.errors.empty() || r.status == 127); };
        for (int again = 0; again < 2 && retryUnstarted && emulatorFault(o); ++again) {
            std::printf(
                "seed %lu: an ending the program never gives (status %d, %zu bytes out, %zu on standard "
                "error), run again\n",
                runSeed, o.status, o.output.size(), o.errors.size());
            o = runOnce(program, input, limit);
        }
        if (o.seconds > slowest) {
            slowest = o.seconds;
            slowestInput = input;
            slowestSeed = runSeed;
        }
        bool ok = !o.timedOut && ((o.status == 0 && o.errors.empty()) || (o.status == 1 && statusOneMessage(o.errors)));
        if (ok && reference) {
            Outcome r = runOnce(reference, input, limit);
            ++compared;
            if (anyNanSign) {
                r.output = withoutNanSigns(r.output);
                o.output = withoutNanSigns(o.output);
            }
            if (r.output != o.output || r.errors != o.errors || r.status != o.status) {
                ok = false;
                std::printf("seed %lu: the reference gave %zu other bytes, status %d, ", runSeed, r.output.size(),
                            r.status);
            }
        }
        if (ok) {
            ++passed;
            continue;
        }
        ++failed;
        char over[64] = "";
        if (o.timedOut) std::snprintf(over, sizeof over, ", over the limit of %g s", limit);
        std::printf("seed %lu: status %d%s, %zu bytes on standard output, %zu on standard error; input: ", runSeed,
                    o.status, over, o.output.size(), o.errors.size());
        show(input);
        std::fwrite(o.errors.data(), 1, std::min<size_t>(o.errors.size(), 2000), stdout);
    }
    std::printf("slowest run: %.3f s (seed %lu), input: ", slowest, slowestSeed);
    show(slowestInput);
    if (reference) std::printf("the same bytes as %s: %ld runs compared\n", reference, compared);
    std::printf("random runs: %ld passed, %ld failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}
