#include "console/output/plain_output.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "console/platform/platform.h"
#include "console/session/session.h"

namespace console {

namespace {

// This session's state.
PlainOutput& plain() { return session().plain; }
using Owner = PlainOutput::Owner;
constexpr Owner kNobody = PlainOutput::kNobody, kProgram = PlainOutput::kProgram, kEnd = PlainOutput::kEnd;

constexpr size_t kBlockSize = 1 << 16;

// How long the end of the program waits for a write that the program's own
// thread has under way (to an output that nobody reads, it may never end).
constexpr auto kEndWaitsAtMost = std::chrono::milliseconds(500);

bool take(Owner who) {
    int nobody = kNobody;
    return plain().owner.compare_exchange_strong(nobody, who, std::memory_order_acquire);
}

// The program's thread waits while the end writes the bytes out.
void takeForTheProgram() {
    while (!take(kProgram)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void giveBack() { plain().owner.store(kNobody, std::memory_order_release); }

// Writes out the gathered bytes (held); false when a write failed.
bool writeGathered(std::string& reason) {
    platform::Console& con = platform::console();
    size_t done = 0;
    bool failed = false;
    while (done < plain().bytes.size()) {
        long written = con.writeFile(plain().bytes.data() + done, plain().bytes.size() - done);
        if (written <= 0) {
            reason = con.lastErrorText();
            failed = true;
            break;
        }
        done += size_t(written);
    }
    plain().bytes.clear();
    return !failed;
}

[[noreturn]] void endOnFailedWrite(const std::string& reason) {
    std::string line = "Errore di scrittura dell'uscita: " + reason + "\n";
    platform::console().writeStandardError(line.data(), line.size());
    std::exit(kOutputFailedStatus);
}

}  // namespace

void writePlain(const char* bytes, size_t length) {
    takeForTheProgram();
    plain().bytes.append(bytes, length);
    std::string reason;
    const bool written = plain().bytes.size() < kBlockSize || writeGathered(reason);
    giveBack();
    if (!written) endOnFailedWrite(reason);
}

void flushPlain() {
    takeForTheProgram();
    std::string reason;
    const bool written = plain().bytes.empty() || writeGathered(reason);
    giveBack();
    if (!written) endOnFailedWrite(reason);
}

void flushPlainBeforeEnd() {
    const auto until = std::chrono::steady_clock::now() + kEndWaitsAtMost;
    while (!take(kEnd)) {
        if (std::chrono::steady_clock::now() >= until) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::string reason;
    writeGathered(reason);
    giveBack();
}

}  // namespace console
