// Number requests: a prompt and one answer line, then its fields as singles.
#pragma once

#include <cstddef>
#include <string>

namespace console {

// Shows the prompt (and "? " when questionFlag is on), takes one line in the
// line editor and ends the output line when newLineFlag is on. When standard
// input is not a console nothing is shown and the fields come from the stream.
void inputLine(const char* prompt, size_t length, int questionFlag, int newLineFlag);
// Stores the next field of the input as a single in `target`; status 0.
// `used`, where given, receives the answer as it was used, as the report
// holds it: the edited line at the console, the field of a stream.
int readSingle(float& target, std::string* used = nullptr);

bool inputIsConsole();

// True once a request found the redirected input at its end: the answer it
// read as 0 was never given.
bool inputRanOut();

}  // namespace console
