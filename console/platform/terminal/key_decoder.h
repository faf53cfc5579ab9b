// The terminal's input bytes as console key events.
//
// A pure, incremental decoder: bytes go in with the time they were read,
// key events come out. A sequence split across reads waits for the rest; an
// ESC that nothing follows within kEscapeTimeoutMs is the Esc key. It knows
// the sequences of xterm and its kin, VT220, tmux and screen, rxvt and the
// Linux console (see key_decoder.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "console/platform/platform.h"
#include "console/platform/terminal/terminal_link.h"

namespace platform::terminal {

class KeyDecoder {
public:
    static constexpr int64_t kEscapeTimeoutMs = 50;
    // How long a run of Alt+keypad digits waits for more before the Alt key
    // counts as released (a terminal does not report releases).
    static constexpr int64_t kAltReleaseMs = 1000;

    // `utf8`: the terminal sends characters as UTF-8, taken to their byte
    // in the console code page; otherwise each byte is a character.
    explicit KeyDecoder(bool utf8) : utf8_(utf8) {}

    void feed(const char* bytes, size_t count, int64_t nowMs, std::vector<KeyEvent>& out);
    // Completes what has waited long enough (a lone ESC, a held Alt).
    void expire(int64_t nowMs, std::vector<KeyEvent>& out);
    // Milliseconds from `nowMs` until expire would complete something; -1
    // when nothing waits.
    int64_t msUntilExpiry(int64_t nowMs) const;

    // The replies to the program's questions are no keys, whenever they
    // come: the report of mode 1036 (CSI ? 1036 ; Ps $ y) is kept for the
    // program to take; after a cursor position asked for and not answered
    // in time, the next report of one (CSI row ; column R) is dropped.
    //
    // While a reply is awaited, bytes that begin it are held apart from the
    // keys however they are spread in time (a slow link splits a reply, and
    // the Esc key's timeout must not cut it), for up to kReplyHoldMs
    // between its pieces; a byte that does not continue it, in a later
    // read, is a key typed in between, and goes to the keys.
    std::optional<AltMode> takeAltModeReply();
    void awaitCursorReply(int64_t nowMs = 0) { cursorReplyAwaited_ = true, awaitedSince_ = nowMs; }
    void awaitAltModeReply(int64_t nowMs) { altModeReplyAwaited_ = true, awaitedSince_ = nowMs; }
    void altModeReplyTaken() { altModeReplyAwaited_ = false; }
    static constexpr int64_t kReplyHoldMs = 1000;
    // How long after a question its reply's pieces are held apart.
    static constexpr int64_t kReplyAwaitedMs = 5000;

private:
    void decode(std::vector<KeyEvent>& out, bool force);
    // Whether `text` begins an awaited reply: not, a beginning, or the whole.
    enum class Fit { No, Beginning, Whole };
    Fit fitsAwaitedReply(const std::string& text) const;
    void takeReply(const std::string& reply);
    // How many of a read's bytes continue `start` as an awaited reply, and
    // whether they make it whole.
    size_t fitting(const std::string& start, const char* bytes, size_t count, bool& whole) const;
    // Reads this close are one burst: a key's sequence split by a read.
    static constexpr int64_t kSameBurstMs = 10;
    bool awaiting(int64_t nowMs) const {
        return (altModeReplyAwaited_ || cursorReplyAwaited_) && nowMs - awaitedSince_ < kReplyAwaitedMs;
    }
    void emit(const KeyEvent& event, std::vector<KeyEvent>& out);

    bool utf8_;
    std::string pending_;
    int64_t pendingSince_ = 0;
    bool discarding_ = false;  // within an overlong sequence
    bool altHeld_ = false;
    int64_t altSince_ = 0;
    std::optional<AltMode> altModeReply_;
    bool cursorReplyAwaited_ = false;
    bool altModeReplyAwaited_ = false;
    int64_t awaitedSince_ = 0;
    std::string reply_;  // the beginning of an awaited reply, held apart
    int64_t replyLast_ = 0;  // when its last byte came
};

}  // namespace platform::terminal
