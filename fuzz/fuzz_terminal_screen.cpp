// The terminal backend's screen under any operations, against a model of a
// VT terminal fed every byte it sends (tests/terminal_screen_check.h): after
// every render the terminal shows the cells the program wrote, leaves the
// others as they were, has its cursor on the console cursor, and a second
// render sends nothing.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/terminal_screen_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string failure = screen_check::run(data, size);
    if (failure.empty()) return 0;
    std::fprintf(stderr, "%s\n", failure.c_str());
    std::abort();
}
