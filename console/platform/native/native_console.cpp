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
#include "console/platform/terminal/terminal_session.h"
#endif

#include <cstdio>
#include <cstdlib>

namespace platform {

namespace {

// The console the layer runs on; the control handler's thread and the
// steps at exit reach it too.
Console* installed = nullptr;

}  // namespace

std::unique_ptr<Console> makeNativeConsole() {
#if defined(_WIN32)
    return std::make_unique<windows::WindowsConsole>();
#elif defined(__EMSCRIPTEN__)
    return std::make_unique<web::PageConsole>();
#else
    return std::make_unique<terminal::PosixTerminalConsole>(0, terminal::dialogueOutput());
#endif
}

Console& console() {
    if (installed == nullptr) {
        std::fputs("dissabbiatore: no console installed\n", stderr);
        std::abort();
    }
    return *installed;
}

Console* existingConsole() { return installed; }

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

void settleEnding() {
#if !defined(_WIN32) && !defined(__EMSCRIPTEN__)
    terminal::settleEnding();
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
