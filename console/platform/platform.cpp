/*
 * Picks the console backend at build time and gives callers the installed console, or else a
 * native one made on first use; questions about the standard streams go to that backend or get a
 * fixed answer.
 */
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

// The console of the process: the Windows console itself, or a terminal
// driven as one.
Console& nativeConsole() {
#if defined(_WIN32)
    static Console* native = new windows::WindowsConsole();
#elif defined(__EMSCRIPTEN__)
    static Console* native = new web::PageConsole();
#else
    // The output descriptor is chosen once, on the first call, and kept from then on.
    static Console* native = new terminal::PosixTerminalConsole(0, terminal::dialogueOutput());
#endif
    return *native;
}

}  // namespace

Console& console() { return installed ? *installed : nativeConsole(); }

// Takes no ownership; nullptr brings the native console back.
void installConsole(Console* replacement) { installed = replacement; }

bool dialogueShownBesideStandardOutput() {
#if defined(_WIN32) || defined(__EMSCRIPTEN__)
    return false;
#else
    // Descriptor 1 is standard output, so any other value means the dialogue goes elsewhere.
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
