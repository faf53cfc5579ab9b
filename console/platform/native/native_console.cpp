// The console of the process, chosen where the program is built: the
// Windows console, the page's terminal widget, or the process's terminal;
// out of the interface's folder, which the backends include.
#include "console/platform/platform.h"

#if defined(_WIN32)
#include "console/platform/windows/windows_console.h"
#elif defined(__EMSCRIPTEN__)
#include "console/platform/web/page_link.h"
#else
#include "console/platform/terminal/posix_link.h"
#endif

namespace platform {

namespace {

Console* installed = nullptr;
Console* native = nullptr;  // made at its first use, kept to the end

// The console of the process: the Windows console itself, or a terminal
// driven as one.
Console& nativeConsole() {
    if (native == nullptr) {
#if defined(_WIN32)
        native = new windows::WindowsConsole();
#elif defined(__EMSCRIPTEN__)
        native = new web::PageConsole();
#else
        native = new terminal::PosixTerminalConsole(0, terminal::dialogueOutput());
#endif
    }
    return *native;
}

}  // namespace

Console& console() { return installed ? *installed : nativeConsole(); }

Console* existingConsole() { return installed ? installed : native; }

void installConsole(Console* replacement) { installed = replacement; }

bool dialogueShownBesideStandardOutput() {
#if defined(_WIN32)
    return windows::dialogueShownBesideStandardOutput();
#elif defined(__EMSCRIPTEN__)
    return false;
#else
    return terminal::dialogueOutput() != 1;
#endif
}

bool useAsStandardInput(const char* path, std::string& reason) {
#if defined(_WIN32)
    return windows::useAsStandardInput(path, reason);
#elif defined(__EMSCRIPTEN__)
    return web::useAsStandardInput(path, reason);
#else
    return terminal::useAsStandardInput(path, reason);
#endif
}

}  // namespace platform
