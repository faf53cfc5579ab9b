// The console platform: the few console calls the console layer is built on.
//
// Each member stands for one call of the Windows console (screen buffer of
// character/attribute cells, a window onto it, a cursor, an input event
// queue) and keeps its shape. Three backends implement it:
//   - WindowsConsole (windows/): each member straight to the console call;
//   - TerminalConsole (terminal/): a VT terminal driven with escape sequences,
//     through a link: the process's terminal (termios, signals) or, in a
//     browser page, its terminal widget (web/); when a standard stream is not
//     a terminal it reports "not a console" for it, exactly as the console
//     calls fail on a redirected handle;
//   - MemoryConsole (memory_console.h): an in-memory screen buffer on which the
//     tests see exactly what lands where.
//
// Coordinates are 0-based screen-buffer columns and rows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace platform {

struct Coord {
    int16_t x = 0;
    int16_t y = 0;
};

// An inclusive rectangle, as the console reports windows and scroll sources.
struct Rect {
    int16_t left = 0;
    int16_t top = 0;
    int16_t right = 0;
    int16_t bottom = 0;
};

struct ScreenBufferInfo {
    Coord size;          // columns and rows of the screen buffer
    Coord cursor;        // cursor position in the buffer
    uint16_t attribute;  // attribute that new text takes
    Rect window;         // the visible window, in buffer coordinates
};

struct CharCell {
    uint8_t character = ' ';
    uint16_t attribute = 7;
};

struct CursorInfo {
    uint32_t size = 25;  // percent of the cell the cursor fills
    bool visible = true;
};

// Modifier bits of a key event.
inline constexpr uint32_t kRightAlt = 0x1;
inline constexpr uint32_t kLeftAlt = 0x2;
inline constexpr uint32_t kRightCtrl = 0x4;
inline constexpr uint32_t kLeftCtrl = 0x8;
inline constexpr uint32_t kShift = 0x10;
inline constexpr uint32_t kEnhancedKey = 0x100;

struct KeyEvent {
    bool keyDown = true;
    uint16_t repeatCount = 1;
    uint16_t virtualKey = 0;
    uint16_t scanCode = 0;
    uint8_t character = 0;
    uint32_t modifiers = 0;
};

struct InputRecord {
    enum class Kind { Key, Other } kind = Kind::Key;
    KeyEvent key;
};

enum class Handle { None, Input, Output };
enum class StdHandle { Input, Output };

// Console control notification types.
enum CtrlType : uint32_t {
    kCtrlC = 0,
    kCtrlBreak = 1,
    kCtrlClose = 2,
    kCtrlLogoff = 5,
    kCtrlShutdown = 6,
};
using CtrlHandler = bool (*)(uint32_t ctrlType);

inline constexpr int kWaitUntilInput = -1;

// Input mode bit: the platform turns the interrupt keys into control
// notifications instead of key events.
inline constexpr uint32_t kProcessedInput = 0x1;

class Console {
public:
    virtual ~Console() = default;

    // GetStdHandle; GetConsoleMode / SetConsoleMode (fail on a handle that is
    // not a console).
    virtual Handle getStdHandle(StdHandle which) = 0;
    virtual bool getConsoleMode(Handle handle, uint32_t& mode) = 0;
    virtual bool setConsoleMode(Handle handle, uint32_t mode) = 0;

    // GetConsoleScreenBufferInfo on the output handle.
    virtual bool getScreenBufferInfo(ScreenBufferInfo& info) = 0;
    // WriteConsoleOutputA of one row segment: count cells into the row of
    // `at`, from column at.x on. Cells that would fall outside the buffer are
    // clipped. Does not move the cursor.
    virtual bool writeOutput(const CharCell* cells, int count, Coord at) = 0;
    // ScrollConsoleScreenBufferA without a clip rectangle: the source is
    // copied to `destination`, and the parts of the source that the copy does
    // not cover take `fill`.
    virtual bool scrollBuffer(Rect source, Coord destination, CharCell fill) = 0;
    // FillConsoleOutputAttribute / FillConsoleOutputCharacterA: `count`
    // cells from `start` in row order, stopping at the end of the buffer.
    virtual bool fillAttribute(uint16_t attribute, int count, Coord start) = 0;
    virtual bool fillCharacter(uint8_t character, int count, Coord start) = 0;
    // SetConsoleCursorPosition (fails outside the buffer),
    // GetConsoleCursorInfo / SetConsoleCursorInfo.
    virtual bool setCursorPosition(Coord at) = 0;
    virtual bool getCursorInfo(CursorInfo& info) = 0;
    virtual bool setCursorInfo(const CursorInfo& info) = 0;
    // SetConsoleWindowInfo with absolute coordinates.
    virtual bool setWindowInfo(Rect window) = 0;

    // PeekConsoleInputA / ReadConsoleInputA of one record: 1 when a record
    // was given, 0 when none is pending, -1 when the call fails.
    virtual int peekInput(InputRecord& record) = 0;
    virtual int readInput(InputRecord& record) = 0;
    // Waits until console input arrives or `milliseconds` pass
    // (WaitForSingleObject on the input handle); kWaitUntilInput waits
    // with no limit. On a terminal a change of its size or a return from a
    // stop ends the wait too.
    virtual void waitForInput(int milliseconds) = 0;
    // SetConsoleCtrlHandler: add or remove the one handler of the program.
    virtual bool setCtrlHandler(CtrlHandler handler, bool add) = 0;
    // MapVirtualKeyA with map type 2: the unshifted character of a virtual
    // key on a US keyboard, 0 when it has none.
    virtual uint32_t mapVirtualKeyToChar(uint32_t virtualKey) = 0;

    // WriteFile on the output handle: bytes written, or -1 on failure.
    virtual long writeFile(const void* bytes, size_t count) = 0;
    // ReadFile on the input handle, when it is not a console: bytes read
    // (at most `count`), 0 at the end of the stream, -1 on failure. It may
    // wait for input.
    virtual long readFile(void* bytes, size_t count) = 0;
    // A line for the user on the standard error stream.
    virtual void writeStandardError(const char* bytes, size_t count) = 0;
    // The system's reason for the last call that failed on this thread, as
    // a text for the user (GetLastError with FormatMessage).
    virtual std::string lastErrorText() = 0;

    virtual void beep(uint32_t frequency, uint32_t milliseconds) = 0;
    virtual void sleep(uint32_t milliseconds) = 0;
};

// The console of the process, which the program makes once (main, the
// composition root, does): the Windows console, the page's terminal widget,
// or on other systems its terminal.
std::unique_ptr<Console> makeNativeConsole();
// The console the program runs on: the one installed (main installs the
// native one, tests a MemoryConsole or a terminal of their own). There is
// always one while the console layer runs.
Console& console();
// The installed console, or nullptr (for the steps at exit, which make none).
Console* existingConsole();
// Installs `replacement`; nullptr leaves none.
void installConsole(Console* replacement);

// Makes the file at `path` the process's standard input, before the console
// is first used; false, with the system's reason, when it cannot be read.
bool useAsStandardInput(const char* path, std::string& reason);

// Where standard input is a terminal and standard output is not (a file,
// a pipe), the dialogue shows on that terminal all the same (the process's
// own terminal, or standard error's) and standard output is free for the
// record of the dialogue: true when that is so.
bool dialogueShownBesideStandardOutput();

// Called first thing. Standard streams that are closed at start stay
// closed for what the program opens: each is taken by a file that refuses
// its use (a read of the output, a write of the input fails), so that no
// file of the program's lands on it. Standard error writes its line ends
// as they are, as everywhere else.
void setUpStandardStreams();
// Whether `path` names the file that standard stream `stream` (0, 1 or 2)
// is (the same device and file, whatever the name); false where either is
// no file.
bool isStandardStreamFile(const char* path, int stream);
// Whether two names name one file: the same file where it exists (whatever
// the names), the same place in the same folder where it does not yet
// (whatever links lead there).
bool namesOneFile(const char* a, const char* b);
// A write to a pipe whose reader has gone fails (EPIPE) instead of ending
// the process by its signal: for a dialogue whose record goes to standard
// output while it is shown on the terminal.
void failWritesToBrokenPipes();
// The program is about to end by itself: a notification that came before
// (a signal taken, or one still waiting to be) ends it now instead, as it
// would have; none is taken after. Where the notifications reach the
// program only between its waits (the page), there is none to settle.
void settleEnding();

// The report's file, written as the shell's `>` would leave it but whole
// or not at all. A regular file that a rename can replace keeping what it
// is (one name, the user's own, its group kept) is written beside it under
// a name of its own and moved over it once complete and on the disk; any
// other regular file, and a new one behind a symbolic link, is written in
// place, whole, at the end; what is no regular file (a pipe, a terminal, a
// device) is written as the dialogue goes.
struct ReplacementFile {
    std::FILE* stream = nullptr;
    std::string temporary;  // the file being written, where it replaces `path` (a name in `folder`)
    std::string path;       // the file it replaces, or is written into, as the user named it
    int folder = -1;        // POSIX: the folder the name was resolved to, open
    std::string name;       // POSIX: the file's name in `folder`
    bool asItGoes = false;  // no regular file: written out before each wait
    int target = -1;        // written in place: the file, open for writing
    bool created = false;   // written in place: made by the program
    char* gathered = nullptr;  // written in place: the report so far (open_memstream)
    size_t gatheredSize = 0;
    int unfinished = -1;       // where an ending finds the file to take away
};
// Begins the report for `path`, refused where the shell's `>` would be (a
// read-only file, a folder, a link loop) and where a symbolic link may not
// be followed (one in a sticky folder that anyone may write, owned by
// neither the user nor the folder's owner); false, with the reason.
bool beginReplacement(const char* path, ReplacementFile& file, std::string& reason);
// Writes out what the stream holds, to the disk, closes it and puts it in
// its place; false, with the reason (an unfinished file is then removed).
bool completeReplacement(ReplacementFile& file, std::string& reason);
// A file that each run adds to, as the shell's `>>` adds: opened now (made
// where it is not there, refused where `>>` would be, its name taken as
// the report's is); -1 with the reason.
int openForAppend(const char* path, std::string& reason);
// Adds `row` to it in one write, with `header` first where the file is
// empty: runs that add at once, even to a new file, add whole rows and one
// header. Closes it; false with the reason.
bool appendRow(int fd, const std::string& header, const std::string& row, std::string& reason);

// Removes the unfinished file (the one beside, or the one the program
// made); safe from another thread while the program ends.
void abandonReplacement(const ReplacementFile& file);
// The same for a signal that ends the process: async-signal-safe.
void removeUnfinishedFile();
// A signal that would end the process while a file is written in place is
// held until the write is done, so that the file is the earlier one or the
// whole new one, never a part: true where it is held (the handler, set
// again, is then to return). Async-signal-safe.
bool holdSignalForWrite(int sig, void (*handler)(int));

// Console bytes as the user's text files hold them: in a UTF-8 locale each
// byte's character (the one the console shows) in UTF-8, elsewhere the
// bytes themselves. Line ends stay as they are.
void appendAsUserText(std::string& out, const char* bytes, size_t count);
// Console bytes as the console shows them, in UTF-8 whatever the locale:
// each byte's character (line ends stay as they are).
void appendAsUtf8(std::string& out, const char* bytes, size_t count);

}  // namespace platform
