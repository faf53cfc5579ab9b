#include "console/output/plain_output.h"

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
    std::mutex lock;
    std::string bytes;
};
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
        std::lock_guard<std::mutex> hold(plain.lock);
        plain.bytes.append(bytes, length);
        if (plain.bytes.size() < kBlockSize || writeGathered(reason)) return;
    }
    endOnFailedWrite(reason);
}

void flushPlain() {
    std::string reason;
    {
        std::lock_guard<std::mutex> hold(plain.lock);
        if (plain.bytes.empty() || writeGathered(reason)) return;
    }
    endOnFailedWrite(reason);
}

void flushPlainBeforeEnd() {
    std::lock_guard<std::mutex> hold(plain.lock);
    std::string reason;
    writeGathered(reason);
}

void resetPlainOutput() {
    std::lock_guard<std::mutex> hold(plain.lock);
    plain.bytes.clear();
}

}  // namespace console
