/*
 * Stores the command-line arguments in globals, then runs the tests.
 */
#include "tests/support/program_main.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace support {

std::string program;
std::string given;

}  // namespace support

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // InitGoogleTest has already removed the flags it recognises from `argc`.
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s PROGRAM [FILE]\n", argv[0]);
        return 2;
    }
    support::program = argv[1];
    if (argc == 3) support::given = argv[2];
    return RUN_ALL_TESTS();
}
