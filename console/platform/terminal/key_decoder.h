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
    std::optional<AltMode> takeAltModeReply();
    void awaitCursorReply() { cursorReplyAwaited_ = true; }

private:
    void decode(std::vector<KeyEvent>& out, bool force);
    void emit(const KeyEvent& event, std::vector<KeyEvent>& out);

    bool utf8_;
    std::string pending_;
    int64_t pendingSince_ = 0;
    bool discarding_ = false;  // within an overlong sequence
    bool altHeld_ = false;
    int64_t altSince_ = 0;
    std::optional<AltMode> altModeReply_;
    bool cursorReplyAwaited_ = false;
};

}  // namespace platform::terminal
