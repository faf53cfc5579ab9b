// The state of one console session: what the console layer knows and
// holds between its calls (the handles, the view, the stream, the input
// source, the key ring, the gathered plain output, the report), in one
// object. The program builds one; each test builds its own. The session
// that is current is the one the layer's operations act on, and the one
// the thread that delivers the console's notifications reaches.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

#include "console/platform/platform.h"

namespace console {

struct ConsoleView {
    int16_t left = 0;    // always 0 after a successful read
    int16_t top = 0;     // top row of the window
    int16_t right = 0;   // buffer width - 1
    int16_t bottom = 0;  // bottom row of the window
    int32_t regionTop = 1;
    int32_t regionBottom = 0;  // 0 until the first printRegion, then fixed
    bool pendingLineFeed = false;
    bool loaded = false;

    int width() const { return right - left + 1; }
    int height() const { return bottom - top + 1; }
    // Empty when standard output is not a console.
    bool empty() const { return left == right || top == bottom; }
};

struct ConsoleStream {
    int32_t column = 0;  // 0-based column of the output line
    int32_t width = 0;   // view width at set-up, 80 when output is not a console
};

struct InputSource {
    enum class Kind { Line, Stream };
    Kind kind = Kind::Line;
    std::string line;     // the edited line (line kind only)
    size_t position = 0;  // index of the next byte of line
    bool ranOut = false;  // a request found the stream at its end
    // A redirected request's answer goes to the report with its field (and
    // a line end when the request asked for one).
    bool answerToReport = false;
    bool answerEndsLine = false;
    bool consoleEnded = false;  // a console that edits its own lines gave its end
};

// The standard handles, and what each is: that does not change during the
// run, and asking the console again costs a call to it at every request.
struct Handles {
    bool taken = false;
    platform::Handle input = platform::Handle::None;
    platform::Handle output = platform::Handle::None;
    bool inputIsConsole = false;
    bool outputIsConsole = false;
};

// The bytes given back to the standard input stream, the most recent last.
struct PutBackStore {
    unsigned char bytes[4];
    int count = 0;
};

// How the bytes of the standard input stream stand for characters: as
// they are, or UTF-16 in either byte order (a file that begins with its
// byte order mark: Notepad's "Unicode", PowerShell 5's redirection).
enum class Encoding { Bytes, Utf16LittleEndian, Utf16BigEndian };

// The standard input stream, read in blocks. A byte order mark at its very
// start is passed over: UTF-8's (Windows editors write one), or UTF-16's,
// whose characters then become the bytes 0..255 they are, and any other
// character a '?'.
struct StreamReader {
    static constexpr size_t kBlockSize = 1 << 16;
    unsigned char block[kBlockSize];
    size_t next = 0;
    size_t end = 0;
    bool started = false;
    bool ended = false;
    Encoding encoding = Encoding::Bytes;
    int oddByte = -1;           // the first byte of a UTF-16 unit that the last block cut
    bool lowSurrogate = false;  // the next unit ends a character already given as '?'
};

inline constexpr int kRingSlots = 512;  // holds at most 511 codes

struct KeyRing {
    std::mutex lock;
    int32_t slots[kRingSlots] = {};  // KeyCodes
    int read = 0;
    int write = 0;
};

// The key source's own: the Alt keypad entry (decimal digits typed on the
// keypad while Alt alone is held) and whether the control handler is on.
struct KeySourceState {
    int32_t altKeypadValue = 0;
    bool ctrlHandlerRegistered = false;
};

// The gathered bytes, and who has them: nobody, the program's thread while
// it adds to them or writes them out, or the thread that delivers the
// console notifications, which writes them out before the program ends.
// An atomic exchange a print, where a lock cost a tenth of a redirected run.
struct PlainOutput {
    enum Owner : int { kNobody, kProgram, kEnd };
    std::atomic<int> owner{kNobody};
    std::string bytes;
};

// The report, standard output's record and the relazione.
struct ReportState {
    // The report takes its file's place only at the end of a whole run:
    // until then the file is as it was.
    platform::ReplacementFile report;
    int firstError = 0;
    // Standard output, where it keeps the record of a dialogue shown on the
    // terminal.
    bool recordOnStandardOutput = false;
    int recordError = 0;
    // The relazione's file, and the report as the console has it, for it.
    platform::ReplacementFile relazione;
    std::string kept;
    // The results table, open to add the run's row at its end.
    int results = -1;
    std::string resultsPath;

    ReportState() = default;
    ReportState(const ReportState&) = delete;
    ReportState& operator=(const ReportState&) = delete;
    // A session that ends with a file still open (the program refused to
    // run after it began one) lets its streams go; the unfinished files are
    // taken away at exit.
    ~ReportState();
};

class Session {
public:
    // The new session is the current one until it goes.
    Session();
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    Handles handles;
    ConsoleView view;
    ConsoleStream stream;
    bool streamReady = false;
    ConsoleStream reportStream{0, 80};  // the report's own line: the print zones of batch output
    InputSource source;
    PutBackStore putBack;
    StreamReader reader;
    KeyRing ring;
    KeySourceState keys;
    PlainOutput plain;
    ReportState reports;
    // What a console notification does first, since it may end the program
    // (the output's last steps); set by the layer above.
    std::atomic<void (*)()> endingSteps{nullptr};

private:
    Session* before_;
};

namespace detail {
// The one pointer that the notification thread follows; inline, since the
// reading of a redirected stream asks for it at every byte.
inline std::atomic<Session*> current{nullptr};
}  // namespace detail

// The current session. There is always one while the layer runs: the
// program's, or a test's.
inline Session& session() { return *detail::current.load(std::memory_order_acquire); }
// The same, or nullptr when there is none (the notification thread asks).
inline Session* currentSession() { return detail::current.load(std::memory_order_acquire); }

}  // namespace console
