#include "console/platform/terminal/terminal_console.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "console/platform/us_keyboard.h"

namespace platform::terminal {

namespace {

TerminalConsole* theTerminal = nullptr;

constexpr int kCursorReplyTimeoutMs = 500;
// A new size is followed once it has held this long: the resizes of a
// window dragged by its edge are one, drawn once.
constexpr int64_t kResizeSettleMs = 100;

int64_t nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void onResumed() {
    if (theTerminal) theTerminal->requestRedraw();
}

void onResized() {
    if (theTerminal) theTerminal->noteResize();
}

void shutdownAtExit() {
    if (theTerminal) theTerminal->shutdown();
}

// Finds the reply to "ESC [ 6 n" (DSR), "ESC [ row ; column R", in `bytes`;
// on success removes it and gives the 0-based position.
bool takeCursorReply(std::string& bytes, Coord& position) {
    for (size_t start = bytes.find("\x1b["); start != std::string::npos; start = bytes.find("\x1b[", start + 1)) {
        size_t i = start + 2;
        int numbers[2] = {0, 0};
        int which = 0;
        bool digits = false;
        for (; i < bytes.size(); ++i) {
            char c = bytes[i];
            if (c >= '0' && c <= '9') {
                numbers[which] = std::min(numbers[which] * 10 + (c - '0'), 99999);
                digits = true;
            } else if (c == ';' && which == 0 && digits) {
                which = 1;
                digits = false;
            } else {
                break;
            }
        }
        if (i < bytes.size() && bytes[i] == 'R' && which == 1 && digits) {
            position = Coord{int16_t(std::max(numbers[1], 1) - 1), int16_t(std::max(numbers[0], 1) - 1)};
            bytes.erase(start, i + 1 - start);
            return true;
        }
    }
    return false;
}

// Finds the reply to "CSI ? 1036 $ p" (DECRQM), "ESC [ ? 1036 ; Ps $ y"
// (DECRPM: 1 set, 2 reset, 3 and 4 permanently so, 0 not known), in
// `bytes`, and removes it.
bool takeAltModeReply(std::string& bytes, AltMode& mode) {
    static const char kStart[] = "\x1b[?1036;";
    size_t start = bytes.find(kStart);
    if (start == std::string::npos) return false;
    size_t at = start + sizeof kStart - 1;
    if (at + 3 > bytes.size() || bytes[at] < '0' || bytes[at] > '4' || bytes.compare(at + 1, 2, "$y") != 0)
        return false;
    const char state = bytes[at];
    mode = state == '1' || state == '3' ? AltMode::On : state == '2' || state == '4' ? AltMode::Off : AltMode::Unknown;
    bytes.erase(start, at + 3 - start);
    return true;
}

}  // namespace

TerminalConsole::TerminalConsole(TerminalLink& link) : TerminalConsole(link, link.streams()) {}

TerminalConsole::TerminalConsole(TerminalLink& link, const LinkStreams& streams)
    : link_(link),
      inputIsTerminal_(streams.inputIsTerminal),
      outputIsConsole_(streams.outputIsTerminal),
      lineTerminal_(outputIsConsole_ && streams.cannotAddressTheCursor),
      outputIsTerminal_(outputIsConsole_ && !lineTerminal_),
      utf8_(streams.utf8),
      lineFeedReturns_(streams.lineFeedReturns),
      screen_(link.size(), utf8_, lineFeedReturns_),
      sizeSeen_(link.size()),
      decoder_(utf8_) {
    theTerminal = this;
    // Also for plain streams: the notifications then let the program write
    // out what it has gathered before it ends.
    link.start(LinkCallbacks{onResumed, onResized});
    std::atexit(shutdownAtExit);
}

TerminalConsole::~TerminalConsole() {
    if (theTerminal == this) theTerminal = nullptr;
}

void TerminalConsole::requestRedraw() {
    if (lineTerminal_) {
        // Its own line editing dropped what was typed at the stop: the prompt
        // again, on a line of its own, for the answer to be typed anew.
        std::lock_guard<std::mutex> held(lineTailLock_);
        const std::string again = "\r\n" + lineTail_;
        link_.writeFile(again.data(), again.size());
        return;
    }
    redrawRequested_.store(true);
    link_.wake();
}

void TerminalConsole::noteResize() {
    resizeNoted_.store(true);
    link_.wake();
}

// The terminal's size, read after a resize note and at every wait (a
// terminal that is not the controlling one sends no SIGWINCH). A change
// holds the screen, which follows once the size has held for a while
// (`settleSize`), or at once after a stop.
void TerminalConsole::readSize() {
    const Coord size = link_.size();
    if (size.x == sizeSeen_.x && size.y == sizeSeen_.y) return;
    sizeSeen_ = size;
    sizeChangedAt_ = nowMs();
    screen_.holdForResize();
}

void TerminalConsole::settleSize(bool now) {
    if (!screen_.held() || (!now && nowMs() - sizeChangedAt_ < kResizeSettleMs)) return;
    screen_.resize(sizeSeen_.x, sizeSeen_.y);
}

void TerminalConsole::askCursorPosition() {
    cursorAsked_ = true;
    if (!inputIsTerminal_) return;
    sendChanges();  // they go first; the cursor's place is what we ask
    // "ESC [ 6 n" (DSR): the terminal answers with the cursor position.
    writeToTerminal("\x1b[6n");
    int64_t deadline = nowMs() + kCursorReplyTimeoutMs;
    for (;;) {
        // A terminal answers in order: the Alt mode's reply, if it gives
        // one, comes before this one.
        AltMode altMode;
        if (takeAltModeReply(typeahead_, altMode)) {
            link_.noteAltModeFound(altMode);
            decoder_.altModeReplyTaken();
        }
        Coord position;
        if (takeCursorReply(typeahead_, position)) {
            screen_.cursorReported(position);
            return;
        }
        char bytes[256];
        long n = link_.take(bytes, sizeof bytes);
        if (n < 0) return;
        if (n > 0) {
            typeahead_.append(bytes, size_t(n));
            continue;
        }
        int64_t left = deadline - nowMs();
        if (left <= 0) {
            decoder_.awaitCursorReply(nowMs());  // a late answer types nothing
            return;
        }
        link_.wait(int(left));
    }
}

void TerminalConsole::writeToTerminal(const std::string& bytes) { link_.write(bytes.data(), bytes.size()); }

// What changed on the screen, with what was gathered before it, without
// moving the cursor.
void TerminalConsole::sendChanges() {
    if (outputIsTerminal_) readSize();
    screen_.render(out_);
    writeToTerminal(out_);
    out_.clear();
}

// Nothing goes out for a size the terminal no longer has: its size is read
// first.
void TerminalConsole::flush() {
    if (!outputIsTerminal_) return;
    readSize();
    if (screen_.held()) return;
    screen_.render(out_);
    screen_.placeCursor(out_);
    if (out_.empty() && visible_ == terminalVisible_) return;
    std::string bytes;
    // "ESC [ ? 25 l" hides the cursor while the screen changes, "ESC [ ? 25 h" shows it (DECTCEM).
    if (!visible_ && terminalVisible_) bytes = "\x1b[?25l";
    bytes += out_;
    if (visible_ && !terminalVisible_) bytes += "\x1b[?25h";
    out_.clear();
    terminalVisible_ = visible_;
    link_.noteCursor(!visible_, screen_.cursor().x != 0);
    writeToTerminal(bytes);
}

void TerminalConsole::shutdown() {
    if (outputIsTerminal_) readSize();
    settleSize(true);  // the last screen is drawn at the size the terminal has
    flush();
    link_.restoreForEnd();
}

// What the signal thread saw, on the program's thread: after Ctrl+Z and fg
// the shell has had the terminal (the cursor is shown, the screen is the
// shell's); after a resize the screen follows the new size at once.
void TerminalConsole::followTerminal() {
    if (redrawRequested_.exchange(false)) {
        resizeNoted_.store(false);
        terminalVisible_ = true;
        screen_.redraw();  // the shell had the screen: what was not yet sent there is gone
        readSize();
        settleSize(true);
    } else if (resizeNoted_.exchange(false)) {
        readSize();
    }
    settleSize(false);
}

Handle TerminalConsole::getStdHandle(StdHandle which) {
    return which == StdHandle::Input ? Handle::Input : Handle::Output;
}

bool TerminalConsole::getConsoleMode(Handle handle, uint32_t& mode) {
    if (handle == Handle::Input && inputIsTerminal_) {
        mode = link_.interruptKeysOn() ? kProcessedInput : 0;
        return true;
    }
    if (handle == Handle::Output && outputIsConsole_) {
        mode = 0x3;
        return true;
    }
    return false;
}

bool TerminalConsole::setConsoleMode(Handle handle, uint32_t mode) {
    if (handle == Handle::Output) return outputIsConsole_;
    if (handle != Handle::Input || !inputIsTerminal_) return false;
    if (lineTerminal_) return true;  // the terminal edits the lines itself
    if (!link_.enterKeyMode((mode & kProcessedInput) != 0)) return false;
    if (outputIsTerminal_) {
        sendChanges();  // they go first
        if (link_.setKeyReporting()) decoder_.awaitAltModeReply(nowMs());
    }
    return true;
}

bool TerminalConsole::getScreenBufferInfo(ScreenBufferInfo& info) {
    if (!outputIsTerminal_) return false;
    followTerminal();
    if (!cursorAsked_) askCursorPosition();
    info.size = Coord{int16_t(screen_.columns()), int16_t(screen_.rows())};
    info.cursor = screen_.cursor();
    info.attribute = 7;
    info.window = Rect{0, 0, int16_t(screen_.columns() - 1), int16_t(screen_.rows() - 1)};
    return true;
}

bool TerminalConsole::writeOutput(const CharCell* cells, int count, Coord at) {
    if (!outputIsTerminal_) return false;
    screen_.write(cells, count, at.x, at.y);
    return true;
}

// Only what the console layer asks: rows of the whole width moving up, also
// out of the top of the screen (a clear).
bool TerminalConsole::scrollBuffer(Rect source, Coord destination, CharCell fill) {
    if (!outputIsTerminal_) return false;
    // Rows that leave the top of the screen can only come from its top.
    const int columns = screen_.columns();
    int top = destination.y >= 0 ? destination.y : 0, bottom = std::min<int>(source.bottom, screen_.rows() - 1);
    bool wholeWidth = source.left <= 0 && source.right >= columns - 1 && destination.x == source.left;
    bool upward = destination.y >= 0 ? source.top > top : source.top == 0;
    if (!wholeWidth || fill.character != ' ' || !upward || bottom < source.top) return false;
    screen_.scroll(top, bottom, source.top - destination.y);
    return true;
}

bool TerminalConsole::fillAttribute(uint16_t, int, Coord start) {
    return outputIsTerminal_ && start.x >= 0 && start.y >= 0 && start.x < screen_.columns() && start.y < screen_.rows();
}

bool TerminalConsole::fillCharacter(uint8_t character, int count, Coord start) {
    if (!fillAttribute(0, 0, start)) return false;
    screen_.fill(character, count, start.x, start.y);
    return true;
}

bool TerminalConsole::setCursorPosition(Coord at) {
    if (!outputIsTerminal_ || at.x < 0 || at.y < 0 || at.x >= screen_.columns() || at.y >= screen_.rows()) return false;
    screen_.setCursor(at);
    return true;
}

bool TerminalConsole::getCursorInfo(CursorInfo& info) {
    if (!outputIsTerminal_) return false;
    info = CursorInfo{25, visible_};
    return true;
}

bool TerminalConsole::setCursorInfo(const CursorInfo& info) {
    if (!outputIsTerminal_) return false;
    visible_ = info.visible;
    return true;
}

bool TerminalConsole::setWindowInfo(Rect window) {
    return outputIsTerminal_ && window.left == 0 && window.top == 0 && window.right == screen_.columns() - 1 &&
           window.bottom == screen_.rows() - 1;
}

// Takes in what the terminal has sent, without waiting; false when no key
// event is pending.
bool TerminalConsole::fillEvents() {
    followTerminal();
    if (!events_.empty()) return true;
    std::vector<KeyEvent> decoded;
    int64_t now = nowMs();
    if (!typeahead_.empty()) {
        decoder_.feed(typeahead_.data(), typeahead_.size(), now, decoded);
        typeahead_.clear();
    }
    if (decoded.empty()) {
        char bytes[4096];
        long n = link_.take(bytes, sizeof bytes);
        if (n > 0) {
            decoder_.feed(bytes, size_t(n), now, decoded);
        } else if (n < 0) {
            flush();
            link_.endOnInputClosed();
        }
    }
    decoder_.expire(now, decoded);
    // A late answer to the start's question still decides the end.
    if (std::optional<AltMode> mode = decoder_.takeAltModeReply()) link_.noteAltModeFound(*mode);
    events_.insert(events_.end(), decoded.begin(), decoded.end());
    if (!events_.empty()) return true;
    flush();
    return false;
}

int TerminalConsole::peekInput(InputRecord& record) {
    if (!inputIsTerminal_) return -1;
    if (!fillEvents()) return 0;
    record.kind = InputRecord::Kind::Key;
    record.key = events_.front();
    return 1;
}

int TerminalConsole::readInput(InputRecord& record) {
    int got = peekInput(record);
    if (got == 1) events_.pop_front();
    return got;
}

void TerminalConsole::waitForInput(int milliseconds) {
    if (outputIsTerminal_) readSize();
    followTerminal();
    flush();
    if (!events_.empty() || !typeahead_.empty()) return;
    if (!inputIsTerminal_) {  // no console input will come
        if (milliseconds > 0) sleep(uint32_t(milliseconds));
        return;
    }
    // Until input, a note from the signal thread, or the decoder's next
    // timeout (a lone ESC, a held Alt), whichever comes first.
    int64_t wait = milliseconds;
    int64_t expiry = decoder_.msUntilExpiry(nowMs());
    if (screen_.held()) {
        const int64_t settled = std::max<int64_t>(0, sizeChangedAt_ + kResizeSettleMs - nowMs());
        expiry = expiry < 0 ? settled : std::min(expiry, settled);
    }
    if (expiry >= 0) wait = wait < 0 ? expiry : std::min(wait, expiry);
    link_.wait(int(wait));
}

bool TerminalConsole::setCtrlHandler(CtrlHandler handler, bool add) {
    link_.setNotificationHandler(add ? handler : nullptr);
    return true;
}

uint32_t TerminalConsole::mapVirtualKeyToChar(uint32_t virtualKey) { return usUnshiftedCharacter(virtualKey); }

long TerminalConsole::writeFile(const void* bytes, size_t count) {
    if (lineTerminal_) {
        std::lock_guard<std::mutex> held(lineTailLock_);
        const std::string text(static_cast<const char*>(bytes), count);
        const size_t end = text.rfind('\n');
        if (end == std::string::npos)
            lineTail_ += text;
        else
            lineTail_ = text.substr(end + 1);
        if (lineTail_.size() > 4096) lineTail_.erase(0, lineTail_.size() - 4096);
    }
    return link_.writeFile(bytes, count);
}

long TerminalConsole::readFile(void* bytes, size_t count) {
    flush();
    return link_.readFile(bytes, count);
}

void TerminalConsole::writeStandardError(const char* bytes, size_t count) {
    flush();
    link_.writeStandardError(bytes, count);
}

std::string TerminalConsole::lastErrorText() { return link_.lastErrorText(); }

// The terminal's bell (BEL).
void TerminalConsole::beep(uint32_t, uint32_t) {
    if (!outputIsTerminal_) return;
    out_ += '\a';
    flush();
}

void TerminalConsole::sleep(uint32_t milliseconds) {
    flush();
    link_.sleep(milliseconds);
}

}  // namespace platform::terminal
