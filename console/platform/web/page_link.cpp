#include "console/platform/web/page_link.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "console/platform/terminal/vt_sequences.h"

// The page's side (page_link.js): Module.link, a terminal widget in the
// browser or node's standard streams.
extern "C" {
int page_link_streams();  // bit 0: input is the terminal, bit 1: output is
int page_link_columns();
int page_link_rows();
void page_link_write(const char* bytes, int count);
int page_link_take(char* bytes, int count);  // -1: the input has ended
int page_link_write_file(const void* bytes, int count);
int page_link_read_file(void* bytes, int count);
void page_link_write_error(const char* bytes, int count);
// Standard input from the answers file `path`; 0, or the length of the
// reason written into `reason`.
int page_link_use_as_input(const char* path, char* reason, int size);
// Waits that give the page its turn: until a key, a resize or the time;
// and a pause of its full length, keys or not.
void page_link_wait(int milliseconds);
void page_link_sleep(int milliseconds);
}


namespace platform::web {

namespace {

constexpr char kCtrlCByte = 3;
constexpr char kCtrlBackslashByte = 28;
constexpr int kSigInt = 2, kSigQuit = 3, kSigHup = 1;

// A page has no umask of its own, and emscripten starts with 0777, which
// would make every new file (the report) unreadable: the usual one, before
// main.
const bool kUsualUmask = [] {
    umask(022);
    return true;
}();

}  // namespace

PageLink::PageLink() {
    const int streams = page_link_streams();
    streams_.inputIsTerminal = (streams & 1) != 0;
    streams_.outputIsTerminal = (streams & 2) != 0;
    streams_.cannotAddressTheCursor = false;
    streams_.utf8 = true;              // the widget takes and gives UTF-8
    streams_.lineFeedReturns = false;  // no driver: LF is only a line feed
    size_ = Coord{int16_t(page_link_columns()), int16_t(page_link_rows())};
}

void PageLink::start(LinkCallbacks callbacks) { callbacks_ = callbacks; }

void PageLink::followSize() {
    const Coord now{int16_t(page_link_columns()), int16_t(page_link_rows())};
    if (now.x == size_.x && now.y == size_.y) return;
    size_ = now;
    if (callbacks_.resized) callbacks_.resized();
}

Coord PageLink::size() {
    followSize();
    return size_;
}

void PageLink::write(const char* bytes, size_t count) { page_link_write(bytes, int(count)); }

long PageLink::take(char* bytes, size_t count) {
    followSize();
    const int n = page_link_take(bytes, int(count));
    if (n > 0 && interruptKeys_) {
        for (int i = 0; i < n; ++i) {
            if (bytes[i] == kCtrlCByte) endByNotification(kCtrlC, 128 + kSigInt);
            if (bytes[i] == kCtrlBackslashByte) endByNotification(kCtrlBreak, 128 + kSigQuit);
        }
    }
    return n;
}

void PageLink::wait(int milliseconds) {
    page_link_wait(milliseconds);
    followSize();
}

bool PageLink::enterKeyMode(bool interruptKeys) {
    if (!streams_.inputIsTerminal) return false;
    interruptKeys_ = interruptKeys;
    return true;
}

// The widget knows the application keypad (the page sends the keypad's
// sequences when it is on) and gives Alt as an ESC prefix by itself.
bool PageLink::setKeyReporting() {
    write(terminal::vt::kApplicationKeypad, sizeof terminal::vt::kApplicationKeypad - 1);
    keyReportingSet_ = true;
    return false;  // the widget has no Alt mode to ask of
}

void PageLink::restoreForEnd() {
    if (restored_) return;
    restored_ = true;
    if (cursorHidden_) write(terminal::vt::kShowCursor, sizeof terminal::vt::kShowCursor - 1);
    if (keyReportingSet_) write(terminal::vt::kNumericKeypad, sizeof terminal::vt::kNumericKeypad - 1);
}

// As on a terminal the handler sees the notification first; whether it
// took it or not, the end has the signal's status.
void PageLink::endByNotification(uint32_t ctrlType, int status) {
    if (handler_ != nullptr) handler_(ctrlType);
    restoreForEnd();
    std::exit(status);
}

void PageLink::endOnInputClosed() {
    if (handler_ != nullptr) handler_(kCtrlClose);
    std::exit(128 + kSigHup);
}

long PageLink::writeFile(const void* bytes, size_t count) { return page_link_write_file(bytes, int(count)); }

long PageLink::readFile(void* bytes, size_t count) { return page_link_read_file(bytes, int(count)); }

void PageLink::writeStandardError(const char* bytes, size_t count) { page_link_write_error(bytes, int(count)); }

std::string PageLink::lastErrorText() { return std::strerror(errno); }

void PageLink::sleep(uint32_t milliseconds) { page_link_sleep(int(milliseconds)); }

bool useAsStandardInput(const char* path, std::string& reason) {
    char text[256];
    const int length = page_link_use_as_input(path, text, int(sizeof text));
    if (length == 0) return true;
    reason.assign(text, size_t(length));
    return false;
}

}  // namespace platform::web
