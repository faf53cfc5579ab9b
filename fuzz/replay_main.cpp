// A fuzzer's oracle without libFuzzer: every input of the given folders
// (its committed corpus), then a fixed number of random inputs from a seed,
// each through LLVMFuzzerTestOneInput, which aborts where the oracle finds
// a fault. So the first stage of the tests holds every fuzzer's oracle.
//   replay_NAME FOLDER... [--random COUNT SEED]
#include <dirent.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

int replayFolder(const std::string& folder) {
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) {
        std::fprintf(stderr, "replay: %s: no such folder\n", folder.c_str());
        std::exit(2);
    }
    int count = 0;
    while (const dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.') continue;
        std::ifstream file(folder + "/" + entry->d_name, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        ++count;
    }
    closedir(dir);
    return count;
}

}  // namespace

int main(int argc, char** argv) {
    int files = 0;
    long randomInputs = 0;
    unsigned long seed = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--random") == 0 && i + 2 < argc) {
            randomInputs = std::atol(argv[++i]);
            seed = std::strtoul(argv[++i], nullptr, 10);
        } else {
            files += replayFolder(argv[i]);
        }
    }
    // Random inputs: short ones of any bytes, and ones of the bytes that
    // numbers and keys are made of, which reach further.
    std::mt19937 random(seed);
    static const char kNumberBytes[] = "0123456789+-.,eEdD&HhOoBb \t\r\n\x1b[;~OABCDPQRS";
    for (long n = 0; n < randomInputs; ++n) {
        std::vector<uint8_t> bytes(random() % 64);
        const bool anyByte = n % 2 == 0;
        for (uint8_t& b : bytes)
            b = anyByte ? uint8_t(random()) : uint8_t(kNumberBytes[random() % (sizeof kNumberBytes - 1)]);
        LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    }
    std::printf("replayed %d corpus inputs and %ld random ones (seed %lu): no fault\n", files, randomInputs, seed);
    return 0;
}
