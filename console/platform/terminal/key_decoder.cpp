// Sequences understood (ESC is 0x1B, CSI is "ESC [", SS3 is "ESC O"):
//   CSI A/B/C/D, SS3 A/B/C/D       Up, Down, Right, Left (xterm; application mode)
//   CSI H/F, SS3 H/F               Home, End (xterm)
//   CSI n ~                        1 Home, 2 Insert, 3 Delete, 4 End, 5 Page Up,
//                                  6 Page Down (VT220, tmux, screen), 7 Home, 8 End
//                                  (rxvt), 11..15 F1..F5, 17..21 F6..F10, 23/24 F11/F12
//   CSI 1;m X, CSI n;m ~           the same keys with modifiers: m - 1 is a bit set
//                                  of Shift 1, Alt 2, Ctrl 4 (xterm)
//   SS3 P/Q/R/S, CSI 1;m P..S      F1..F4
//   CSI [ A..E                     F1..F5 (Linux console)
//   CSI a..d, SS3 a..d             Shift and Ctrl with Up, Down, Right, Left (rxvt)
//   CSI n $, CSI n ^, CSI n @      Shift, Ctrl, Ctrl+Shift with a CSI n ~ key (rxvt)
//   CSI Z                          Shift+Tab
//   SS3 M, SS3 p..y, SS3 j..o, X   keypad Enter, digits 0..9, * + , - . / and =
//                                  (application keypad mode)
//   ESC x                          Alt with the key x
//   CR Enter; LF Ctrl+Enter; TAB Tab; DEL or BS Backspace; other control bytes Ctrl
//   with their letter; UTF-8 characters as their byte in the console code page.
#include "console/platform/terminal/key_decoder.h"

#include <algorithm>

#include "console/platform/terminal/code_page.h"
#include "console/platform/us_keyboard.h"

namespace platform::terminal {

namespace {

constexpr unsigned char kEsc = 0x1B;

struct Parse {
    // Overlong: `used` bytes of a sequence that is too long are dropped, and
    // so is the rest of it as it comes.
    enum Status { Done, NeedMore, Overlong } status = Done;
    size_t used = 0;
    bool hasEvent = false;
    KeyEvent event;
    // A reply to a question of the program's, whenever it comes: the
    // report of mode 1036 (its state in `state`), or what may be a cursor
    // position ("CSI row ; column R", which with row 1 is also Ctrl+F3 and
    // the like: `event` holds that key).
    enum Reply { NoReply, AltModeReply, CursorReply } reply = NoReply;
    int state = 0;
};

Parse needMore() { return Parse{Parse::NeedMore, 0, false, {}}; }
Parse dropped(size_t used) { return Parse{Parse::Done, used, false, {}}; }
Parse key(size_t used, const KeyEvent& event) { return Parse{Parse::Done, used, true, event}; }

KeyEvent press(uint16_t virtualKey, uint16_t scanCode, uint8_t character, uint32_t modifiers = 0) {
    return usKeyPress(virtualKey, scanCode, character, modifiers);
}

// xterm's modifier parameter: m - 1 holds Shift 1, Alt 2, Ctrl 4.
uint32_t modifiersOfParameter(int m) {
    uint32_t bits = m > 1 ? uint32_t(m - 1) : 0;
    uint32_t modifiers = 0;
    if (bits & 1) modifiers |= kShift;
    if (bits & 2) modifiers |= kLeftAlt;
    if (bits & 4) modifiers |= kLeftCtrl;
    return modifiers;
}

KeyEvent withAlt(KeyEvent e) {
    e.modifiers |= kLeftAlt;
    // Alt with a keypad digit or keypad Enter carries no character.
    if ((e.virtualKey >= kVkNumpad0 && e.virtualKey <= kVkNumpad0 + 9) ||
        (e.virtualKey == kVkReturn && (e.modifiers & kEnhancedKey)))
        e.character = 0;
    return e;
}

// The grey keys, outside the numeric keypad.
KeyEvent greyKey(uint16_t virtualKey, uint16_t scanCode, uint32_t modifiers) {
    return usGreyKeyPress(virtualKey, scanCode, modifiers);
}
bool arrowOrHome(char final, uint32_t modifiers, KeyEvent& out) {
    switch (final) {
    case 'A': out = greyKey(kVkUp, 72, modifiers); return true;
    case 'B': out = greyKey(kVkDown, 80, modifiers); return true;
    case 'C': out = greyKey(kVkRight, 77, modifiers); return true;
    case 'D': out = greyKey(kVkLeft, 75, modifiers); return true;
    case 'H': out = greyKey(kVkHome, 71, modifiers); return true;
    case 'F': out = greyKey(kVkEnd, 79, modifiers); return true;
    case 'E': out = press(kVkClear, 76, 0, modifiers); return true;  // keypad 5 without Num Lock
    default: return false;
    }
}

// F1..F12.
KeyEvent functionKey(int n, uint32_t modifiers) {
    uint16_t scanCode = uint16_t(n <= 10 ? 58 + n : 76 + n);
    return press(uint16_t(kVkF1 + n - 1), scanCode, 0, modifiers);
}

// The keys of CSI n ~.
bool tildeKey(int n, uint32_t modifiers, KeyEvent& out) {
    switch (n) {
    case 1:
    case 7: out = greyKey(kVkHome, 71, modifiers); return true;
    case 2: out = greyKey(kVkInsert, 82, modifiers); return true;
    case 3: out = greyKey(kVkDelete, 83, modifiers); return true;
    case 4:
    case 8: out = greyKey(kVkEnd, 79, modifiers); return true;
    case 5: out = greyKey(kVkPrior, 73, modifiers); return true;
    case 6: out = greyKey(kVkNext, 81, modifiers); return true;
    default: break;
    }
    if (n >= 11 && n <= 15)
        out = functionKey(n - 10, modifiers);
    else if (n >= 17 && n <= 21)
        out = functionKey(n - 11, modifiers);
    else if (n == 23 || n == 24)
        out = functionKey(n - 12, modifiers);
    else
        return false;
    return true;
}

// The numeric keypad in application mode: SS3 p..y, j..o, X and M.
bool keypadKey(char final, KeyEvent& out) {
    static const uint16_t kDigitScanCodes[10] = {82, 79, 80, 81, 75, 76, 77, 71, 72, 73};
    if (final >= 'p' && final <= 'y') {
        int digit = final - 'p';
        out = press(uint16_t(kVkNumpad0 + digit), kDigitScanCodes[digit], uint8_t('0' + digit));
        return true;
    }
    switch (final) {
    case 'j': out = press(kVkMultiply, 55, '*'); return true;
    case 'k': out = press(kVkAdd, 78, '+'); return true;
    case 'l': out = press(kVkSeparator, 83, ','); return true;
    case 'm': out = press(kVkSubtract, 74, '-'); return true;
    case 'n': out = press(kVkDecimal, 83, '.'); return true;
    case 'o': out = press(kVkDivide, 53, '/', kEnhancedKey); return true;
    case 'X': out = press(0xBB, 13, '='); return true;
    case 'M': out = press(kVkReturn, 28, 13, kEnhancedKey); return true;
    default: return false;
    }
}

// A key press for one byte below 128.
KeyEvent eventOfAsciiByte(unsigned char b) {
    switch (b) {
    case '\r': return press(kVkReturn, 28, 13);
    case '\n': return press(kVkReturn, 28, 10, kLeftCtrl);
    case '\t': return press(kVkTab, 15, 9);
    case 0x08:
    case 0x7F: return press(kVkBack, 14, 8);
    case kEsc: return press(kVkEscape, 1, 27);
    case 0x00: return press(kVkSpace, 57, 0, kLeftCtrl);
    case 0x1C: return press(0xDC, 43, b, kLeftCtrl);
    case 0x1D: return press(0xDD, 27, b, kLeftCtrl);
    case 0x1E: return press('6', 7, b, kLeftCtrl);
    case 0x1F: return press(0xBD, 12, b, kLeftCtrl);
    default: break;
    }
    if (b < 0x20) {
        char letter = char('A' + b - 1);
        return press(uint16_t(letter), usScanCodeOfLetter(letter), b, kLeftCtrl);
    }
    UsKey k = usKeyForCharacter(b);
    return press(k.virtualKey, k.scanCode, b, k.shifted ? kShift : 0u);
}

// A character that is not on the US keyboard: a byte of the code page.
KeyEvent eventOfCodePageByte(unsigned char b) { return press(0, 0, b); }

Parse parseUtf8(const unsigned char* p, size_t n) {
    unsigned char lead = p[0];
    size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                    : lead >= 0xE0 && lead <= 0xEF ? 3
                    : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                   : 0;
    if (length == 0) return dropped(1);
    uint32_t codePoint = lead & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
        if (i >= n) return needMore();
        if ((p[i] & 0xC0) != 0x80) return dropped(i);
        codePoint = (codePoint << 6) | (p[i] & 0x3F);
    }
    int b = byteOfCharacter(codePoint);
    if (b < 0x80) return dropped(length);  // not in the code page (or an overlong form)
    return key(length, eventOfCodePageByte(uint8_t(b)));
}

Parse parsePlain(const unsigned char* p, size_t n, bool utf8) {
    if (p[0] < 0x80) return key(1, eventOfAsciiByte(p[0]));
    if (!utf8) return key(1, eventOfCodePageByte(p[0]));
    return parseUtf8(p, n);
}

// Numbers of a parameter string such as "1;5"; an empty one counts as 1.
struct Parameters {
    int values[4] = {1, 1, 1, 1};
    int count = 0;
    bool privateMarker = false;
};
Parameters parseParameters(const unsigned char* p, size_t n) {
    Parameters params;
    if (n == 0) return params;
    int value = -1;
    for (size_t i = 0; i <= n; ++i) {
        if (i == n || p[i] == ';') {
            if (params.count < 4) params.values[params.count] = value < 0 ? 1 : value;
            ++params.count;
            value = -1;
        } else if (p[i] >= '0' && p[i] <= '9') {
            value = (value < 0 ? 0 : value) * 10 + (p[i] - '0');
            if (value > 9999) value = 9999;
        } else {
            params.privateMarker = true;  // "?", "<", "=", ">" or ":"
        }
    }
    return params;
}

// The body of a CSI or SS3 sequence: bytes 0x20..0x3F, parameters and
// intermediates alike, so that where it ends never depends on where a read
// began ("$" is not in it: rxvt uses it as a final byte). `parameterEnd` is
// where the parameters end.
size_t sequenceBodyEnd(const unsigned char* p, size_t n, size_t& parameterEnd) {
    size_t i = 0;
    while (i < n && p[i] >= 0x30 && p[i] <= 0x3F) ++i;
    parameterEnd = i;
    while (i < n && p[i] >= 0x20 && p[i] <= 0x3F && p[i] != '$') ++i;
    return i;
}
bool isFinalByte(unsigned char c) { return c == '$' || (c >= 0x40 && c <= 0x7E); }

// A sequence whose body has grown past any key's is thrown away through its
// final byte, however the bytes arrive.
constexpr size_t kLongestBody = 32;
Parse overlong(const unsigned char* p, size_t n, size_t bodyEnd) {
    if (bodyEnd == n) return Parse{Parse::Overlong, n, false, {}};
    return dropped(bodyEnd + (isFinalByte(p[bodyEnd]) ? 1 : 0));
}

// After CSI.
Parse parseCsi(const unsigned char* p, size_t n) {
    if (n == 0) return needMore();
    if (p[0] == '[') {  // Linux console F1..F5
        if (n < 2) return needMore();
        if (p[1] >= 'A' && p[1] <= 'E') return key(2, functionKey(p[1] - 'A' + 1, 0));
        return dropped(2);
    }
    size_t parameterEnd;
    size_t i = sequenceBodyEnd(p, n, parameterEnd);
    if (i > kLongestBody) return overlong(p, n, i);
    if (i == n) return needMore();
    unsigned char final = p[i];
    if (!isFinalByte(final)) return dropped(i);  // broken off by a control byte
    size_t used = i + 1;
    Parameters params = parseParameters(p, parameterEnd);
    // "CSI ? 1036 ; Ps $ y" (DECRPM): Ps 1 and 3 set, 2 and 4 reset.
    if (final == '$' && params.privateMarker && p[0] == '?') {
        if (used == n) return needMore();
        if (p[used] != 'y') return dropped(used);
        Parse reply = dropped(used + 1);
        if (params.count == 2 && params.values[0] == 1036) {
            reply.reply = Parse::AltModeReply;
            reply.state = params.values[1];
        }
        return reply;
    }
    if (params.privateMarker || i != parameterEnd) return dropped(used);
    if (final == 'R' && params.count == 2) {
        Parse reply = params.values[0] == 1 ? key(used, functionKey(3, modifiersOfParameter(params.values[1])))
                                            : dropped(used);
        reply.reply = Parse::CursorReply;
        return reply;
    }
    uint32_t modifiers = params.count >= 2 ? modifiersOfParameter(params.values[1]) : 0;
    KeyEvent e;
    switch (final) {
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
        // Only "1;m" is a key: other numbers are reports (a cursor position).
        if (params.count > 0 && params.values[0] != 1) return dropped(used);
        return key(used, functionKey(final - 'P' + 1, modifiers));
    case 'Z': return key(used, press(kVkTab, 15, 9, kShift | modifiers));
    case 'a': return key(used, greyKey(kVkUp, 72, kShift));
    case 'b': return key(used, greyKey(kVkDown, 80, kShift));
    case 'c': return key(used, greyKey(kVkRight, 77, kShift));
    case 'd': return key(used, greyKey(kVkLeft, 75, kShift));
    case '~': return tildeKey(params.values[0], modifiers, e) ? key(used, e) : dropped(used);
    case '$': return tildeKey(params.values[0], kShift, e) ? key(used, e) : dropped(used);
    case '^': return tildeKey(params.values[0], kLeftCtrl, e) ? key(used, e) : dropped(used);
    case '@': return tildeKey(params.values[0], kLeftCtrl | kShift, e) ? key(used, e) : dropped(used);
    default: return arrowOrHome(char(final), modifiers, e) ? key(used, e) : dropped(used);
    }
}

// After SS3; an optional modifier number may stand before the final byte.
Parse parseSs3(const unsigned char* p, size_t n) {
    size_t parameterEnd;
    size_t i = sequenceBodyEnd(p, n, parameterEnd);
    if (i > kLongestBody) return overlong(p, n, i);
    if (i == n) return needMore();
    if (!isFinalByte(p[i])) return dropped(i);
    size_t used = i + 1;
    Parameters params = parseParameters(p, parameterEnd);
    if (params.privateMarker || i != parameterEnd) return dropped(used);
    uint32_t modifiers = params.count > 0 ? modifiersOfParameter(params.values[params.count > 1 ? 1 : 0]) : 0;
    char final = char(p[i]);
    KeyEvent e;
    if (final >= 'P' && final <= 'S') return key(used, functionKey(final - 'P' + 1, modifiers));
    switch (final) {
    case 'a': return key(used, greyKey(kVkUp, 72, kLeftCtrl));
    case 'b': return key(used, greyKey(kVkDown, 80, kLeftCtrl));
    case 'c': return key(used, greyKey(kVkRight, 77, kLeftCtrl));
    case 'd': return key(used, greyKey(kVkLeft, 75, kLeftCtrl));
    default: break;
    }
    if (arrowOrHome(final, modifiers, e)) return key(used, e);
    if (keypadKey(final, e)) {
        e.modifiers |= modifiers;
        if (e.modifiers & kLeftAlt) e = withAlt(e);
        if (e.virtualKey == kVkReturn && (e.modifiers & kLeftCtrl)) e.character = 10;
        return key(used, e);
    }
    return dropped(used);
}

Parse parseSequence(const unsigned char* p, size_t n, bool utf8);

// ESC followed by a key: that key with Alt.
Parse parseAltPrefixed(const unsigned char* p, size_t n, bool utf8) {
    if (p[1] == kEsc) {
        if (n == 2) return needMore();
        if (p[2] != '[' && p[2] != 'O') return key(2, withAlt(eventOfAsciiByte(kEsc)));
        Parse inner = parseSequence(p + 1, n - 1, utf8);
        if (inner.status == Parse::NeedMore) return inner;
        inner.used += 1;  // Done or Overlong
        if (inner.hasEvent) inner.event = withAlt(inner.event);
        return inner;
    }
    Parse inner = parsePlain(p + 1, n - 1, utf8);
    if (inner.status == Parse::NeedMore) return inner;
    inner.used += 1;
    if (inner.hasEvent) inner.event = withAlt(inner.event);
    return inner;
}

Parse parseSequence(const unsigned char* p, size_t n, bool utf8) {
    if (p[0] != kEsc) return parsePlain(p, n, utf8);
    if (n == 1) return needMore();
    Parse r;
    switch (p[1]) {
    case '[': r = parseCsi(p + 2, n - 2); break;
    case 'O': r = parseSs3(p + 2, n - 2); break;
    default: return parseAltPrefixed(p, n, utf8);
    }
    if (r.status != Parse::NeedMore) r.used += 2;
    return r;
}

// What an incomplete sequence means once nothing more has come: a lone ESC
// is Esc; ESC with "[" or "O" is Alt with that key; the rest is dropped.
Parse completeByTimeout(const unsigned char* p, size_t n, bool utf8) {
    if (p[0] != kEsc) return dropped(1);
    if (n == 1) return key(1, eventOfAsciiByte(kEsc));
    if (n == 2) {
        Parse inner = parsePlain(p + 1, 1, utf8);
        inner.used = 2;
        if (inner.hasEvent) inner.event = withAlt(inner.event);
        return inner;
    }
    return dropped(n);
}

bool isAltKeypadDigit(const KeyEvent& e) {
    bool altOnly = (e.modifiers & (kLeftAlt | kRightAlt)) && !(e.modifiers & (kLeftCtrl | kRightCtrl | kShift));
    return e.keyDown && altOnly && e.virtualKey >= kVkNumpad0 && e.virtualKey <= kVkNumpad0 + 9;
}

KeyEvent altRelease() {
    KeyEvent e = press(kVkMenu, 56, 0);
    e.keyDown = false;
    return e;
}

}  // namespace

void KeyDecoder::emit(const KeyEvent& event, std::vector<KeyEvent>& out) {
    if (isAltKeypadDigit(event)) {
        altHeld_ = true;
        altSince_ = pendingSince_;
    } else if (altHeld_) {
        altHeld_ = false;
        out.push_back(altRelease());
    }
    out.push_back(event);
}

void KeyDecoder::decode(std::vector<KeyEvent>& out, bool force) {
    size_t start = 0;
    while (start < pending_.size()) {
        const auto* p = reinterpret_cast<const unsigned char*>(pending_.data()) + start;
        size_t n = pending_.size() - start;
        if (discarding_) {  // the rest of an overlong sequence
            size_t parameterEnd;
            size_t i = sequenceBodyEnd(p, n, parameterEnd);
            start += i;
            if (i == n) break;
            discarding_ = false;
            if (isFinalByte(p[i])) ++start;
            continue;
        }
        Parse r = parseSequence(p, n, utf8_);
        if (r.status == Parse::Overlong) {
            discarding_ = true;
            start += r.used;
            continue;
        }
        if (r.status == Parse::NeedMore) {
            if (!force) break;
            r = completeByTimeout(p, n, utf8_);
        }
        if (r.reply == Parse::AltModeReply) {
            altModeReplyAwaited_ = false;
            altModeReply_ = r.state == 1 || r.state == 3 ? AltMode::On : r.state == 2 || r.state == 4 ? AltMode::Off
                                                                                                  : AltMode::Unknown;
        } else if (r.reply == Parse::CursorReply && cursorReplyAwaited_) {
            cursorReplyAwaited_ = false;  // the late answer: no key
        } else if (r.hasEvent) {
            emit(r.event, out);
        }
        start += r.used;
    }
    pending_.erase(0, start);
}

KeyDecoder::Fit KeyDecoder::fitsAwaitedReply(const std::string& text) const {
    // CSI ? 1036 ; Ps $ y, and CSI row ; column R.
    auto against = [&](bool awaited, auto&& accepts, size_t length) {
        if (!awaited) return Fit::No;
        for (size_t i = 0; i < text.size(); ++i)
            if (!accepts(i, static_cast<unsigned char>(text[i]))) return Fit::No;
        return length != 0 && text.size() == length ? Fit::Whole : Fit::Beginning;
    };
    static const std::string altStart = "\x1b[?1036;";
    const Fit alt = against(
        altModeReplyAwaited_,
        [&](size_t i, unsigned char c) {
            return i < altStart.size() ? c == static_cast<unsigned char>(altStart[i])
                   : i == altStart.size() ? c >= '0' && c <= '4'
                   : i == altStart.size() + 1 ? c == '$'
                                               : i == altStart.size() + 2 && c == 'y';
        },
        altStart.size() + 3);
    if (alt != Fit::No) return alt;
    if (!cursorReplyAwaited_ || text.size() < 1 || text[0] != '\x1b') return Fit::No;
    if (text.size() >= 2 && text[1] != '[') return Fit::No;
    int field = 0;
    size_t digits = 0;
    for (size_t i = 2; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9' && digits < 5) {
            ++digits;
        } else if (c == ';' && field == 0 && digits > 0) {
            field = 1, digits = 0;
        } else if (c == 'R' && field == 1 && digits > 0 && i + 1 == text.size()) {
            return Fit::Whole;
        } else {
            return Fit::No;
        }
    }
    return Fit::Beginning;
}

void KeyDecoder::takeReply(const std::string& reply) {
    if (reply.back() == 'y') {
        const char state = reply[reply.size() - 3];
        altModeReply_ = state == '1' || state == '3' ? AltMode::On : state == '2' || state == '4' ? AltMode::Off
                                                                                             : AltMode::Unknown;
        altModeReplyAwaited_ = false;
    } else {
        cursorReplyAwaited_ = false;  // the late answer: no key
    }
}

size_t KeyDecoder::fitting(const std::string& start, const char* bytes, size_t count, bool& whole) const {
    std::string trial = start;
    size_t used = 0;
    whole = false;
    while (used < count) {
        const Fit fit = fitsAwaitedReply(trial + bytes[used]);
        if (fit == Fit::No) break;
        trial += bytes[used++];
        if (fit == Fit::Whole) {
            whole = true;
            break;
        }
    }
    return used;
}

void KeyDecoder::feed(const char* bytes, size_t count, int64_t nowMs, std::vector<KeyEvent>& out) {
    if (count == 0) return;
    // Bytes after a pause are not the rest of an overlong sequence: a key
    // typed then is a key (expire does the same where bytes still wait).
    if (nowMs - pendingSince_ >= kEscapeTimeoutMs) discarding_ = false;
    size_t at = 0;
    bool whole = false;
    if (!reply_.empty()) {  // a read that continues the held reply, or keys typed between its pieces
        const size_t used = fitting(reply_, bytes, count, whole);
        if (whole || used == count) {
            reply_.append(bytes, used);
            replyLast_ = nowMs;
            at = used;
            if (whole) takeReply(reply_), reply_.clear();
        } else if (nowMs - replyLast_ < kSameBurstMs) {  // close behind: a key's sequence a read split
            pending_ += reply_;
            reply_.clear();
        }
    }
    for (; at < count; ++at) {
        // An ESC that begins an awaited reply, the rest of the read fitting
        // it, is held until the reply is whole; with what breaks it in the
        // same read, it is a key's sequence.
        if (bytes[at] == '\x1b' && reply_.empty() && pending_.empty() && awaiting(nowMs)) {
            const size_t used = fitting("\x1b", bytes + at + 1, count - at - 1, whole);
            if (whole) {
                takeReply(std::string(bytes + at, used + 1));  // the ESC and what follows it
                at += used;
                continue;
            }
            if (at + 1 + used == count) {
                reply_.assign(bytes + at, count - at);
                replyLast_ = nowMs;
                break;
            }
        }
        pending_ += bytes[at];
    }
    pendingSince_ = nowMs;
    decode(out, false);
}

void KeyDecoder::expire(int64_t nowMs, std::vector<KeyEvent>& out) {
    if (!reply_.empty() && nowMs - replyLast_ >= kReplyHoldMs) {  // no reply after all: keys
        pending_.insert(0, reply_);
        reply_.clear();
        pendingSince_ = replyLast_;
    }
    if (nowMs - pendingSince_ >= kEscapeTimeoutMs) {
        discarding_ = false;
        if (!pending_.empty()) decode(out, true);
    }
    if (altHeld_ && nowMs - altSince_ >= kAltReleaseMs) {
        altHeld_ = false;
        out.push_back(altRelease());
    }
}

std::optional<AltMode> KeyDecoder::takeAltModeReply() {
    std::optional<AltMode> reply = altModeReply_;
    altModeReply_.reset();
    return reply;
}

int64_t KeyDecoder::msUntilExpiry(int64_t nowMs) const {
    int64_t wait = -1;
    if (!pending_.empty()) wait = std::max<int64_t>(0, pendingSince_ + kEscapeTimeoutMs - nowMs);
    if (!reply_.empty()) {
        const int64_t replyWait = std::max<int64_t>(0, replyLast_ + kReplyHoldMs - nowMs);
        wait = wait < 0 ? replyWait : std::min(wait, replyWait);
    }
    if (altHeld_) {
        int64_t altWait = std::max<int64_t>(0, altSince_ + kAltReleaseMs - nowMs);
        wait = wait < 0 ? altWait : std::min(wait, altWait);
    }
    return wait;
}

}  // namespace platform::terminal
