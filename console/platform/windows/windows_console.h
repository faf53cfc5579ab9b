// The console on Windows: every member is the console call it stands for.
//
// For the run the console's input and output code pages are 850 (the
// Western-European OEM code page, in which the program's bytes 128..255 are
// meant), and they are put back when the program ends, Ctrl+C and the other
// notifications included.
#pragma once

#include "console/platform/platform.h"

namespace platform::windows {

// Opens `path` for reading as the standard input handle.
bool useAsStandardInput(const char* path, std::string& reason);
// The system's text for an error code (GetLastError), without its line end.
std::string errorText(uint32_t error);
// Standard output is no console while standard input is: the dialogue is
// shown on the console's screen buffer, and standard output keeps the record.
bool dialogueShownBesideStandardOutput();

class WindowsConsole : public Console {
public:
    WindowsConsole();

    Handle getStdHandle(StdHandle which) override;
    bool getConsoleMode(Handle handle, uint32_t& mode) override;
    bool setConsoleMode(Handle handle, uint32_t mode) override;
    bool getScreenBufferInfo(ScreenBufferInfo& info) override;
    bool writeOutput(const CharCell* cells, int count, Coord at) override;
    bool scrollBuffer(Rect source, Coord destination, CharCell fill) override;
    bool fillAttribute(uint16_t attribute, int count, Coord start) override;
    bool fillCharacter(uint8_t character, int count, Coord start) override;
    bool setCursorPosition(Coord at) override;
    bool getCursorInfo(CursorInfo& info) override;
    bool setCursorInfo(const CursorInfo& info) override;
    bool setWindowInfo(Rect window) override;
    int peekInput(InputRecord& record) override;
    int readInput(InputRecord& record) override;
    void waitForInput(int milliseconds) override;
    bool setCtrlHandler(CtrlHandler handler, bool add) override;
    uint32_t mapVirtualKeyToChar(uint32_t virtualKey) override;
    long writeFile(const void* bytes, size_t count) override;
    long readFile(void* bytes, size_t count) override;
    void writeStandardError(const char* bytes, size_t count) override;
    std::string lastErrorText() override;
    void beep(uint32_t frequency, uint32_t milliseconds) override;
    void sleep(uint32_t milliseconds) override;
};

}  // namespace platform::windows
