// The main of the tests that drive the program as a process, run as
// `TEST PROGRAM [FILE]`: the program to start, and a file or folder that
// the tests read. One main for them all.
#pragma once

#include <string>

namespace support {

extern std::string program;  // set before the first test runs
extern std::string given;    // the second argument, or ""

}  // namespace support
