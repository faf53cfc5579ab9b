// The InputSource: the text that number requests take their fields from,
// either the line just typed at the console or the standard input stream.
#pragma once

#include <cstddef>
#include <string>

#include "console/session/session.h"

namespace console {

inline constexpr int kEndOfInput = -1;

InputSource& inputSource();
// The start of a new request: the stream kind, or the line kind with an
// empty line. The stream's put-back store survives.
void beginInput(InputSource::Kind kind);

// The next byte where it is not the block's: the line's, a byte put back,
// or a new block read.
int nextCharBeyondBlock();
// 0..255 for the next byte, kEndOfInput at the end. Inline: a redirected
// stream takes it for every byte, as getc would.
inline int nextChar() {
    Session& s = session();
    StreamReader& r = s.reader;
    if (s.source.kind == InputSource::Kind::Stream && s.putBack.count == 0 && r.next < r.end) return r.block[r.next++];
    return nextCharBeyondBlock();
}
// Gives back the byte just read: the line steps back one byte; the stream
// keeps it in a store of at most 4 bytes (a fifth is not taken).
void putBackChar(int c);

// The stream gives nothing more from now on (the console's own input has
// ended: nothing is read after that end).
void endStream();
// True when the source is the stream and no byte is left in it.
bool inputExhausted();

}  // namespace console
