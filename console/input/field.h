// Fields of the input and their conversion to numbers.
#pragma once

#include <cstddef>
#include <cstdint>

namespace console {

inline constexpr int kFieldCapacity = 67;

struct Field {
    char text[kFieldCapacity + 1] = {};
    int length = 0;
    bool realNumber = false;              // holds ".", "E", "e", "D" or "d" not after "&"
    bool atEnd = false;                   // the input had nothing left (not even a separator) for it
    char typed[kFieldCapacity + 1] = {};  // the characters as they were read, without quotes
    int typedLength = 0;
};

// Takes the next field of the InputSource.
void scanField(Field& field);

int32_t textToInt32(const char* text, int length);
int64_t textToInt64(const char* text, int length);
// Digits of `base` from the start of `text`, wrapping modulo 2^bits.
uint64_t radixDigits(const char* text, int length, int base, int bits);

// The field as a single: the conversion that readSingle chooses for it.
float fieldValue(const Field& field);

}  // namespace console
