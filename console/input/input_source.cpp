#include "console/input/input_source.h"

#include <algorithm>
#include <iterator>

#include "console/output/plain_output.h"
#include "console/platform/platform.h"

namespace console {

namespace {

InputSource source;

// The bytes given back to the standard input stream, the most recent last.
struct PutBackStore {
    unsigned char bytes[4];
    int count = 0;
};
PutBackStore putBack;

// The standard input stream, read in blocks. A UTF-8 byte order mark at its
// very start (Windows editors write one) is passed over.
struct StreamReader {
    static constexpr size_t kBlockSize = 1 << 16;
    unsigned char block[kBlockSize];
    size_t next = 0;
    size_t end = 0;
    bool started = false;
    bool ended = false;
};
StreamReader reader;

constexpr unsigned char kByteOrderMark[] = {0xEF, 0xBB, 0xBF};

// Reads the next block; false at the end of the stream (or a read error).
// What the dialogue has written so far goes out first: the read may wait,
// and whoever feeds the input may be waiting for that output.
bool readBlock() {
    if (reader.ended) return false;
    flushPlain();
    long n = platform::console().readFile(reader.block + reader.end, StreamReader::kBlockSize - reader.end);
    if (n <= 0) {
        reader.ended = true;
        return false;
    }
    reader.end += size_t(n);
    return true;
}

// True while the bytes read so far could still begin a byte order mark.
bool mayBeByteOrderMark() {
    return reader.end < sizeof kByteOrderMark && std::equal(reader.block, reader.block + reader.end, kByteOrderMark);
}

bool refill() {
    reader.next = reader.end = 0;
    if (!reader.started) {
        reader.started = true;
        while (mayBeByteOrderMark() && readBlock()) {}
        if (reader.end >= sizeof kByteOrderMark && std::equal(kByteOrderMark, std::end(kByteOrderMark), reader.block))
            reader.next = sizeof kByteOrderMark;
        if (reader.next < reader.end) return true;
        reader.next = reader.end = 0;
    }
    return readBlock();
}

int stdinByteReader() {
    if (reader.next == reader.end && !refill()) return kEndOfInput;
    return reader.block[reader.next++];
}

}  // namespace

InputSource& inputSource() { return source; }

void resetInputSource() {
    source = InputSource{};
    putBack = PutBackStore{};
    reader.next = reader.end = 0;
    reader.started = reader.ended = false;
}

void beginInput(InputSource::Kind kind) {
    source.kind = kind;
    source.line.clear();
    source.position = 0;
}

int nextChar() {
    if (source.kind == InputSource::Kind::Line) {
        if (source.position >= source.line.size()) return kEndOfInput;
        return static_cast<unsigned char>(source.line[source.position++]);
    }
    if (putBack.count > 0) return putBack.bytes[--putBack.count];
    return stdinByteReader();
}

void putBackChar(int c) {
    if (c == kEndOfInput) return;
    if (source.kind == InputSource::Kind::Line) {
        if (source.position > 0) --source.position;
        return;
    }
    if (putBack.count < 4) putBack.bytes[putBack.count++] = static_cast<unsigned char>(c);
}

bool inputExhausted() {
    if (source.kind != InputSource::Kind::Stream || putBack.count > 0) return false;
    int c = stdinByteReader();
    if (c == kEndOfInput) return true;
    putBack.bytes[putBack.count++] = static_cast<unsigned char>(c);
    return false;
}

}  // namespace console
