#include "console/input/input_source.h"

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

int stdinByteReader() { return platform::console().readStandardInputByte(); }

}  // namespace

InputSource& inputSource() { return source; }

void resetInputSource() {
    source = InputSource{};
    putBack = PutBackStore{};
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
