#include "console/platform/windows/windows_console.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace platform::windows {

namespace {

constexpr UINT kCodePage = 850;

// The code pages the console had; 0 until the program changed them.
std::atomic<UINT> foundInputCodePage{0};
std::atomic<UINT> foundOutputCodePage{0};
std::atomic<CtrlHandler> programHandler{nullptr};

void restoreCodePages() {
    if (UINT found = foundInputCodePage.exchange(0)) SetConsoleCP(found);
    if (UINT found = foundOutputCodePage.exchange(0)) SetConsoleOutputCP(found);
}

// The console calls the handler on a thread of its own. Every notification
// may end the process (Ctrl+C and Ctrl+Break by the default handler that
// follows, close, log-off and shut-down by the system), so the code pages
// go back first.
BOOL WINAPI onControl(DWORD type) {
    restoreCodePages();
    CtrlHandler handler = programHandler.load();
    return handler != nullptr && handler(uint32_t(type)) ? TRUE : FALSE;
}

HANDLE input() { return GetStdHandle(STD_INPUT_HANDLE); }

bool isConsole(HANDLE handle) {
    DWORD mode;
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode);
}

// The handle the dialogue is shown on: standard output, or, where only
// standard input is the console (`dissabbiatore > verifica.txt`), the
// console's own screen buffer (CONOUT$), standard output keeping the
// record. Decided at its first call.
HANDLE output() {
    static const HANDLE shown = [] {
        HANDLE standard = GetStdHandle(STD_OUTPUT_HANDLE);
        if (isConsole(standard) || !isConsole(input())) return standard;
        HANDLE screen = CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, 0, nullptr);
        if (isConsole(screen)) return screen;
        if (screen != INVALID_HANDLE_VALUE) CloseHandle(screen);
        return standard;
    }();
    return shown;
}

HANDLE realHandle(Handle handle) {
    switch (handle) {
    case Handle::Input: return input();
    case Handle::Output: return output();
    default: return INVALID_HANDLE_VALUE;
    }
}

COORD coord(Coord c) { return COORD{c.x, c.y}; }
SMALL_RECT smallRect(Rect r) { return SMALL_RECT{r.left, r.top, r.right, r.bottom}; }

int inputRecord(const INPUT_RECORD& in, InputRecord& out) {
    if (in.EventType != KEY_EVENT) {
        out.kind = InputRecord::Kind::Other;
        return 1;
    }
    const KEY_EVENT_RECORD& k = in.Event.KeyEvent;
    out.kind = InputRecord::Kind::Key;
    out.key.keyDown = k.bKeyDown != FALSE;
    out.key.repeatCount = k.wRepeatCount;
    out.key.virtualKey = k.wVirtualKeyCode;
    out.key.scanCode = k.wVirtualScanCode;
    out.key.character = uint8_t(k.uChar.AsciiChar);
    out.key.modifiers = k.dwControlKeyState;
    return 1;
}

}  // namespace

// The system's text for an error code, without its line end.
std::string errorText(uint32_t error) {
    char text[512];
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, DWORD(error), 0, text,
                             sizeof text, nullptr);
    while (n > 0 && (text[n - 1] == '\r' || text[n - 1] == '\n' || text[n - 1] == ' ')) --n;
    if (n == 0) return "error " + std::to_string(error);
    return std::string(text, n);
}

WindowsConsole::WindowsConsole() {
    // Bytes in and out exactly as they are, should the C runtime's streams
    // ever be used: its text mode would turn "\r\n" into "\r\r\n".
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    DWORD mode;
    if (GetConsoleMode(input(), &mode)) {
        foundInputCodePage = GetConsoleCP();
        SetConsoleCP(kCodePage);
    }
    if (GetConsoleMode(output(), &mode)) {
        foundOutputCodePage = GetConsoleOutputCP();
        SetConsoleOutputCP(kCodePage);
    }
    std::atexit(restoreCodePages);
}

bool dialogueShownBesideStandardOutput() { return output() != GetStdHandle(STD_OUTPUT_HANDLE); }

Handle WindowsConsole::getStdHandle(StdHandle which) {
    HANDLE h = which == StdHandle::Input ? input() : output();
    if (h == INVALID_HANDLE_VALUE || h == nullptr) return Handle::None;
    return which == StdHandle::Input ? Handle::Input : Handle::Output;
}

bool WindowsConsole::getConsoleMode(Handle handle, uint32_t& mode) {
    DWORD m = 0;
    if (!GetConsoleMode(realHandle(handle), &m)) return false;
    mode = m;
    return true;
}

bool WindowsConsole::setConsoleMode(Handle handle, uint32_t mode) {
    return SetConsoleMode(realHandle(handle), DWORD(mode)) != FALSE;
}

bool WindowsConsole::getScreenBufferInfo(ScreenBufferInfo& info) {
    CONSOLE_SCREEN_BUFFER_INFO csbi;
    if (!GetConsoleScreenBufferInfo(output(), &csbi)) return false;
    info.size = Coord{csbi.dwSize.X, csbi.dwSize.Y};
    info.cursor = Coord{csbi.dwCursorPosition.X, csbi.dwCursorPosition.Y};
    info.attribute = csbi.wAttributes;
    info.window = Rect{csbi.srWindow.Left, csbi.srWindow.Top, csbi.srWindow.Right, csbi.srWindow.Bottom};
    return true;
}

bool WindowsConsole::writeOutput(const CharCell* cells, int count, Coord at) {
    if (count <= 0) return true;
    std::vector<CHAR_INFO> row(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        row[size_t(i)].Char.AsciiChar = CHAR(cells[i].character);
        row[size_t(i)].Attributes = cells[i].attribute;
    }
    SMALL_RECT region{at.x, at.y, SHORT(at.x + count - 1), at.y};
    return WriteConsoleOutputA(output(), row.data(), COORD{SHORT(count), 1}, COORD{0, 0}, &region) != FALSE;
}

bool WindowsConsole::scrollBuffer(Rect source, Coord destination, CharCell fill) {
    SMALL_RECT from = smallRect(source);
    CHAR_INFO with;
    with.Char.AsciiChar = CHAR(fill.character);
    with.Attributes = fill.attribute;
    return ScrollConsoleScreenBufferA(output(), &from, nullptr, coord(destination), &with) != FALSE;
}

bool WindowsConsole::fillAttribute(uint16_t attribute, int count, Coord start) {
    DWORD written;
    return FillConsoleOutputAttribute(output(), attribute, DWORD(count < 0 ? 0 : count), coord(start), &written) !=
           FALSE;
}

bool WindowsConsole::fillCharacter(uint8_t character, int count, Coord start) {
    DWORD written;
    return FillConsoleOutputCharacterA(output(), CHAR(character), DWORD(count < 0 ? 0 : count), coord(start),
                                       &written) != FALSE;
}

bool WindowsConsole::setCursorPosition(Coord at) { return SetConsoleCursorPosition(output(), coord(at)) != FALSE; }

bool WindowsConsole::getCursorInfo(CursorInfo& info) {
    CONSOLE_CURSOR_INFO c;
    if (!GetConsoleCursorInfo(output(), &c)) return false;
    info.size = c.dwSize;
    info.visible = c.bVisible != FALSE;
    return true;
}

bool WindowsConsole::setCursorInfo(const CursorInfo& info) {
    CONSOLE_CURSOR_INFO c{DWORD(info.size), info.visible ? TRUE : FALSE};
    return SetConsoleCursorInfo(output(), &c) != FALSE;
}

bool WindowsConsole::setWindowInfo(Rect window) {
    SMALL_RECT r = smallRect(window);
    return SetConsoleWindowInfo(output(), TRUE, &r) != FALSE;
}

int WindowsConsole::peekInput(InputRecord& record) {
    INPUT_RECORD in;
    DWORD n = 0;
    if (!PeekConsoleInputA(input(), &in, 1, &n)) return -1;
    return n == 0 ? 0 : inputRecord(in, record);
}

int WindowsConsole::readInput(InputRecord& record) {
    INPUT_RECORD in;
    DWORD n = 0;
    if (!ReadConsoleInputA(input(), &in, 1, &n)) return -1;
    return n == 0 ? 0 : inputRecord(in, record);
}

// Without window input in the console's mode a change of the buffer's size
// sends no record: the editor sees it at the next key.
void WindowsConsole::waitForInput(int milliseconds) {
    WaitForSingleObject(input(), milliseconds < 0 ? INFINITE : DWORD(milliseconds));
}

// The program's handler is called through onControl, which puts the code
// pages back first.
bool WindowsConsole::setCtrlHandler(CtrlHandler handler, bool add) {
    programHandler.store(add ? handler : nullptr);
    return SetConsoleCtrlHandler(onControl, add ? TRUE : FALSE) != FALSE;
}

uint32_t WindowsConsole::mapVirtualKeyToChar(uint32_t virtualKey) {
    return MapVirtualKeyA(virtualKey, MAPVK_VK_TO_CHAR);
}

long WindowsConsole::writeFile(const void* bytes, size_t count) {
    DWORD written = 0;
    if (!WriteFile(output(), bytes, DWORD(count), &written, nullptr)) return -1;
    return long(written);
}

long WindowsConsole::readFile(void* bytes, size_t count) {
    DWORD read = 0;
    if (ReadFile(input(), bytes, DWORD(count), &read, nullptr)) return long(read);
    // The writing end of a pipe has closed: the end of the stream.
    return GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;
}

void WindowsConsole::writeStandardError(const char* bytes, size_t count) {
    DWORD written;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), bytes, DWORD(count), &written, nullptr);
}

std::string WindowsConsole::lastErrorText() { return errorText(GetLastError()); }

bool useAsStandardInput(const char* path, std::string& reason) {
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        reason = errorText(GetLastError());
        return false;
    }
    SetStdHandle(STD_INPUT_HANDLE, file);
    return true;
}

void WindowsConsole::beep(uint32_t frequency, uint32_t milliseconds) { Beep(frequency, milliseconds); }

void WindowsConsole::sleep(uint32_t milliseconds) { Sleep(milliseconds); }

}  // namespace platform::windows
