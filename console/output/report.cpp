#include "console/output/report.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/output/plain_output.h"
#include "console/platform/platform.h"

namespace console {

namespace {

// The C library's stream, which takes its own lock: the notification thread
// may write it out while the program runs.
std::FILE* report = nullptr;
std::string reportPath;
int firstError = 0;

void noteError() {
    if (firstError == 0) firstError = errno != 0 ? errno : EIO;
}

}  // namespace

bool openReport(const char* path, std::string& reason) {
    report = std::fopen(path, "wb");
    if (report == nullptr) {
        reason = std::strerror(errno);
        return false;
    }
    reportPath = path;
    return true;
}

bool reportOpen() { return report != nullptr; }

void writeReport(const char* bytes, size_t length) {
    if (report != nullptr && std::fwrite(bytes, 1, length, report) != length) noteError();
}

void flushReport() {
    if (report != nullptr && std::fflush(report) != 0) noteError();
}

void closeReport() {
    if (report == nullptr) return;
    if (std::fflush(report) != 0 || std::ferror(report)) noteError();
    if (std::fclose(report) != 0) noteError();
    report = nullptr;
    if (firstError == 0) return;
    flushPlain();
    std::string line = "Errore di scrittura del rapporto " + reportPath + ": " + std::strerror(firstError) + "\n";
    platform::console().writeStandardError(line.data(), line.size());
    std::exit(kOutputFailedStatus);
}

}  // namespace console
