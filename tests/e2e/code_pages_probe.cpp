// Runs the program in this console with the code pages set to 437 and,
// once it has ended (also by Ctrl+C, which this probe survives), prints
// the code pages the console has then.
//   code_pages_probe PROGRAM.exe [ARGUMENTS...]
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

BOOL WINAPI survive(DWORD) { return TRUE; }

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: code_pages_probe PROGRAM.exe [ARGUMENTS...]\n");
        return 2;
    }
    std::string command;
    for (int i = 1; i < argc; ++i) command += std::string(i > 1 ? " \"" : "\"") + argv[i] + "\"";
    SetConsoleCP(437);
    SetConsoleOutputCP(437);
    SetConsoleCtrlHandler(survive, TRUE);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
        std::fprintf(stderr, "code_pages_probe: cannot start %s\n", argv[1]);
        return 2;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 0;
    GetExitCodeProcess(process.hProcess, &status);
    std::printf("\r\nafter the program (status %lu): input code page %u, output code page %u\r\n", status,
                GetConsoleCP(), GetConsoleOutputCP());
    return 0;
}
