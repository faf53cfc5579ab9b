/*
 * Hands out the input one byte at a time, from the held line or from standard input, which is read
 * in blocks. A stream byte comes from the put-back store first, then from the current block, and a
 * new block is read when that one is used up. The first refill also looks for a byte order mark;
 * after a UTF-16 one, the text is reduced to single bytes inside the block. Reader and store live
 * in the session, so unread bytes carry over from one request to the next.
 */
#include "console/input/input_source.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <string>

#include "console/output/plain_output.h"
#include "console/output/print.h"
#include "console/output/report.h"
#include "console/platform/platform.h"
#include "console/session/session.h"

namespace console {

namespace {

// This session's state.
InputSource& source() { return session().source; }
PutBackStore& putBack() { return session().putBack; }
StreamReader& reader() { return session().reader; }

constexpr unsigned char kUtf8Mark[] = {0xEF, 0xBB, 0xBF};
constexpr unsigned char kUtf16LittleEndianMark[] = {0xFF, 0xFE};
constexpr unsigned char kUtf16BigEndianMark[] = {0xFE, 0xFF};

// A read error is no end of the answers: the program ends with its reason.
[[noreturn]] void readFailed() {
    std::string line = "Errore di lettura dell'ingresso: " + platform::console().lastErrorText();
    reportError(line.c_str());
    std::exit(kOutputFailedStatus);
}

// The UTF-16 units of block[from, end) as bytes, in place from `from` on.
void decodeUtf16(size_t from) {
    // Two bytes give at most one, so `out` never overtakes `i` and no unread byte is overwritten.
    size_t out = from;
    for (size_t i = from; i < reader().end; ++i) {
        // The first half of a unit waits in oddByte, also across blocks, so a read of odd length
        // loses nothing.
        if (reader().oddByte < 0) {
            reader().oddByte = reader().block[i];
            continue;
        }
        const unsigned first = unsigned(reader().oddByte), second = reader().block[i];
        reader().oddByte = -1;
        const unsigned unit =
            reader().encoding == Encoding::Utf16LittleEndian ? first | second << 8 : first << 8 | second;
        const bool low = unit >= 0xDC00 && unit <= 0xDFFF;
        // The high half of the pair has already given its '?', so a pair counts as one character.
        if (low && reader().lowSurrogate) {
            reader().lowSurrogate = false;
            continue;
        }
        reader().lowSurrogate = unit >= 0xD800 && unit <= 0xDBFF;
        // The bytes 41 00 stay 0x41 in little endian; in big endian they make 0x4100, which
        // becomes '?'.
        reader().block[out++] = unit <= 0xFF ? static_cast<unsigned char>(unit) : '?';
    }
    reader().end = out;
}

// Reads the next block; false at the end of the stream. What the dialogue
// has written so far goes out first: the read may wait, and whoever feeds
// the input may be waiting for that output.
bool readBlock() {
    for (;;) {
        if (reader().ended) return false;
        flushBeforeWait();
        // New bytes go behind those already held: a mark may arrive in pieces.
        const size_t from = reader().end;
        long n = platform::console().readFile(reader().block + from, StreamReader::kBlockSize - from);
        if (n < 0) readFailed();
        if (n == 0) {
            reader().ended = true;
            return false;
        }
        reader().end += size_t(n);
        // Until the mark is settled the encoding is unknown, so the bytes stay raw and refill
        // decodes them.
        if (reader().encoding == Encoding::Bytes || !reader().started) return true;
        decodeUtf16(from);
        if (reader().end > from) return true;  // a block of one byte gives no character yet
    }
}

template <size_t N>
bool beginsWith(const unsigned char (&mark)[N]) {
    return reader().end >= N && std::equal(mark, mark + N, reader().block);
}

// True while the bytes read so far could still begin a byte order mark.
bool mayBeByteOrderMark() {
    auto prefixOf = [](const unsigned char* mark, size_t size) {
        // An empty block passes as a possible mark, which starts the first read; a complete mark
        // fails the size test and stops the loop.
        return reader().end < size && std::equal(reader().block, reader().block + reader().end, mark);
    };
    return prefixOf(kUtf8Mark, sizeof kUtf8Mark) || prefixOf(kUtf16LittleEndianMark, 2) ||
           prefixOf(kUtf16BigEndianMark, 2);
}

bool refill() {
    reader().next = reader().end = 0;
    if (!reader().started) {
        while (mayBeByteOrderMark() && readBlock()) {}
        reader().started = true;
        if (beginsWith(kUtf8Mark)) {
            reader().next = sizeof kUtf8Mark;
        } else if (beginsWith(kUtf16LittleEndianMark) || beginsWith(kUtf16BigEndianMark)) {
            // The encoding must be set before decodeUtf16, which takes the byte order from it.
            reader().encoding = reader().block[0] == 0xFF ? Encoding::Utf16LittleEndian : Encoding::Utf16BigEndian;
            decodeUtf16(2);
            reader().next = 2;
        }
        if (reader().next < reader().end) return true;
        // Nothing followed the mark, or the stream was empty: start again at the front of the
        // block.
        reader().next = reader().end = 0;
    }
    return readBlock();
}

int stdinByteReader() {
    StreamReader& r = reader();
    if (r.next == r.end && !refill()) return kEndOfInput;
    return r.block[r.next++];
}

}  // namespace

InputSource& inputSource() { return source(); }

void beginInput(InputSource::Kind kind) {
    source().kind = kind;
    source().line.clear();
    source().position = 0;
}

int nextCharBeyondBlock() {
    Session& s = session();
    if (s.source.kind == InputSource::Kind::Line) {
        if (s.source.position >= s.source.line.size()) return kEndOfInput;
        return static_cast<unsigned char>(s.source.line[s.source.position++]);
    }
    if (s.putBack.count > 0) return s.putBack.bytes[--s.putBack.count];
    return stdinByteReader();
}

void putBackChar(int c) {
    if (c == kEndOfInput) return;
    if (source().kind == InputSource::Kind::Line) {
        if (source().position > 0) --source().position;
        return;
    }
    if (putBack().count < 4) putBack().bytes[putBack().count++] = static_cast<unsigned char>(c);
}

void endStream() {
    // `started` skips the search for a mark, and `ended` makes readBlock return before it touches
    // the console.
    reader().started = reader().ended = true;
    reader().next = reader().end = 0;
    putBack() = PutBackStore{};
}

bool inputExhausted() {
    if (source().kind != InputSource::Kind::Stream || putBack().count > 0) return false;
    // This may wait for input. The byte it takes goes into the store, which is empty here, so the
    // next read gets it.
    int c = stdinByteReader();
    if (c == kEndOfInput) return true;
    putBack().bytes[putBack().count++] = static_cast<unsigned char>(c);
    return false;
}

}  // namespace console
