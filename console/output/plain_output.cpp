#include "console/output/plain_output.h"

#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>

#include "console/platform/platform.h"

namespace console {

namespace {

constexpr size_t kBlockSize = 1 << 16;

// The gathered bytes. The lock is for the thread that delivers the console
// notifications, which writes them out before the program ends.
struct PlainOutput {
    std::timed_mutex lock;
    std::string bytes;
};

// How long the end of the program waits for a write that the program's own
// thread has under way (to an output that nobody reads, it may never end).
constexpr auto kEndWaitsAtMost = std::chrono::milliseconds(500);
PlainOutput plain;

// Writes out the gathered bytes (the lock held); false when a write failed.
bool writeGathered(std::string& reason) {
    platform::Console& con = platform::console();
    size_t done = 0;
    bool failed = false;
    while (done < plain.bytes.size()) {
        long written = con.writeFile(plain.bytes.data() + done, plain.bytes.size() - done);
        if (written <= 0) {
            reason = con.lastErrorText();
            failed = true;
            break;
        }
        done += size_t(written);
    }
    plain.bytes.clear();
    return !failed;
}

[[noreturn]] void endOnFailedWrite(const std::string& reason) {
    std::string line = "Errore di scrittura dell'uscita: " + reason + "\n";
    platform::console().writeStandardError(line.data(), line.size());
    std::exit(kOutputFailedStatus);
}

}  // namespace

void writePlain(const char* bytes, size_t length) {
    std::string reason;
    {
        std::lock_guard<std::timed_mutex> hold(plain.lock);
        plain.bytes.append(bytes, length);
        if (plain.bytes.size() < kBlockSize || writeGathered(reason)) return;
    }
    endOnFailedWrite(reason);
}

void flushPlain() {
    std::string reason;
    {
        std::lock_guard<std::timed_mutex> hold(plain.lock);
        if (plain.bytes.empty() || writeGathered(reason)) return;
    }
    endOnFailedWrite(reason);
}

void flushPlainBeforeEnd() {
    std::unique_lock<std::timed_mutex> hold(plain.lock, kEndWaitsAtMost);
    if (!hold.owns_lock()) return;
    std::string reason;
    writeGathered(reason);
}

void resetPlainOutput() {
    std::lock_guard<std::timed_mutex> hold(plain.lock);
    plain.bytes.clear();
}

}  // namespace console
