// The program on a pseudo-terminal that goes away while it waits for an
// answer: it ends at once (as for a hang-up) instead of waiting for ever,
// also when it was started with SIGHUP ignored (nohup, a service), where
// the reads that return nothing are all it has to go by.
//   terminal_gone_test PROGRAM
#include <signal.h>
#include <sys/ioctl.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "tests/support/launch.h"

namespace {

// Runs the program on a terminal that is closed at its first prompt (just
// after a change of its size, where `resizedFirst`); true when it ended
// within 2 s with status 129.
bool endsWhenTheTerminalGoes(const char* program, bool hangUpIgnored, bool resizedFirst) {
    support::Launch launch;
    launch.terminal = true;
    launch.inChild = [hangUpIgnored] {
        if (hangUpIgnored) signal(SIGHUP, SIG_IGN);
    };
    support::Process run;
    run.start(program, launch);
    bool prompted = run.waitFor("Q[l/s]=? ");
    if (resizedFirst) {
        struct winsize smaller = {20, 60, 0, 0};
        ioctl(run.master, TIOCSWINSZ, &smaller);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    run.hangUp();
    support::Outcome ended = run.waitForEnd(2);
    std::printf("SIGHUP %s%s: prompt shown: %s; ended within 2 s: %s; status %d (expected 129)\n",
                hangUpIgnored ? "ignored" : "at its default", resizedFirst ? ", after a resize" : "",
                prompted ? "yes" : "no", ended.timedOut ? "no" : "yes", ended.status);
    return prompted && !ended.timedOut && ended.status == 129;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    int passed = 0, failed = 0;
    for (bool resized : {false, true})
        for (bool ignored : {false, true}) (endsWhenTheTerminalGoes(argv[1], ignored, resized) ? passed : failed) += 1;
    std::printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}
