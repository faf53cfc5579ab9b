// The extended format without an x87 against the x87 itself: any two
// 80-bit operands (unnormals, pseudo-denormals and the rest of the x87's
// encodings among them), every operation the check uses, the results
// compared bit for bit (a NaN with its sign and payload).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <cmath>

#include "check/soft_extended.h"

namespace {

// The helpers below copy ten bytes in and out of a long double, which would overrun one that is
// only a 64-bit double.
static_assert(sizeof(long double) >= 10, "the x87's own format is the reference");

// The sign is the top bit of signAndExponent; the significand holds its leading 1 explicitly, so
// 1.0 is 3fff:8000000000000000.
struct Bits {
    uint16_t signAndExponent = 0;
    uint64_t significand = 0;
};

long double native(Bits b) {
    // Starting from 0 gives the padding after the tenth byte a value; the two copies then fill
    // bytes 0 to 7 and 8 to 9, the x87's little-endian layout.
    long double x = 0;
    std::memcpy(&x, &b.significand, 8);
    std::memcpy(reinterpret_cast<char*>(&x) + 8, &b.signAndExponent, 2);
    return x;
}

Bits bitsOf(long double x) {
    Bits b;
    std::memcpy(&b.significand, &x, 8);
    std::memcpy(&b.signAndExponent, reinterpret_cast<const char*>(&x) + 8, 2);
    return b;
}

// Compares bits because == would reject equal NaNs and accept +0 for -0. The operands a and b
// serve only the message.
void compare(const char* operation, Bits a, Bits b, long double expected, const check::SoftExtended& got) {
    const Bits want = bitsOf(expected);
    if (want.signAndExponent == got.signAndExponent() && want.significand == got.significand()) return;
    std::fprintf(stderr,
                 "%s of %04x:%016llx and %04x:%016llx: the x87 gives %04x:%016llx, the soft format %04x:%016llx\n",
                 operation, a.signAndExponent, (unsigned long long)a.significand, b.signAndExponent,
                 (unsigned long long)b.significand, want.signAndExponent, (unsigned long long)want.significand,
                 got.signAndExponent(), (unsigned long long)got.significand());
    // Aborting is how the fuzzer learns that this input failed.
    std::abort();
}

// An operation on two singles: its bits, its single, and its use in one
// more operation.
void compareSingles(const char* operation, float fa, float fb, long double expected, const check::SoftExtended& got) {
    const Bits a = bitsOf(fa), b = bitsOf(fb);
    compare(operation, a, b, expected, got);
    // 0.1 has no exact binary form, so the product usually has to round; both sides widen the same
    // double. A failure here prints the first operation's operands, not the product's.
    compare("its use", a, b, expected * static_cast<long double>(0.1), got * check::SoftExtended(0.1));
    const float narrowNative = float(expected), narrowSoft = float(got);
    if (std::memcmp(&narrowNative, &narrowSoft, 4) != 0) {
        std::fprintf(stderr, "float(%s) of %a and %a differs\n", operation, double(fa), double(fb));
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Two operands of ten bytes each: eight of significand, then two of sign and exponent.
    if (size < 20) return 0;
    Bits a, b;
    std::memcpy(&a.significand, data, 8);
    std::memcpy(&a.signAndExponent, data + 8, 2);
    std::memcpy(&b.significand, data + 10, 8);
    std::memcpy(&b.signAndExponent, data + 18, 2);
    const long double x = native(a), y = native(b);
    const check::SoftExtended p = check::SoftExtended::fromBits(a.signAndExponent, a.significand);
    const check::SoftExtended q = check::SoftExtended::fromBits(b.signAndExponent, b.significand);
    compare("a + b", a, b, x + y, p + q);
    compare("a - b", a, b, x - y, p - q);
    compare("a * b", a, b, x * y, p * q);
    compare("a / b", a, b, x / y, p / q);
    // The square root and the absolute value take a alone; b is passed only to fill the message.
    compare("sqrt(a)", a, b, sqrtl(x), sqrt(p));
    compare("fabs(a)", a, b, fabsl(x), fabs(p));
    // Each relation is checked by itself, since with a NaN all four are false and none follows
    // from another's negation.
    if ((x > y) != (p > q) || (x >= y) != (p >= q) || (x < y) != (p < q) || (x <= y) != (p <= q)) {
        std::fprintf(stderr, "a comparison of %04x:%016llx and %04x:%016llx differs\n", a.signAndExponent,
                     (unsigned long long)a.significand, b.signAndExponent, (unsigned long long)b.significand);
        std::abort();
    }
    // Narrowing rounds the 64-bit significand to a single's 24 bits, a separate path from the
    // arithmetic above.
    const float narrowNative = float(x), narrowSoft = float(p);
    if (std::memcmp(&narrowNative, &narrowSoft, 4) != 0) {
        std::fprintf(stderr, "float() of %04x:%016llx differs\n", a.signAndExponent, (unsigned long long)a.significand);
        std::abort();
    }
    // The first 8 bytes as two singles, widened as the formulas widen them.
    float fa, fb;
    // These are the two halves of a's significand, used again as singles.
    std::memcpy(&fa, data, 4);
    std::memcpy(&fb, data + 4, 4);
    // The cast on fa makes the whole operation extended, so nothing rounds to single before
    // compareSingles narrows the result: 1 + 2^-30 keeps its small part here and loses it there.
    compareSingles("fa + fb", fa, fb, (long double)fa + fb, check::SoftExtended(fa) + check::SoftExtended(fb));
    compareSingles("fa - fb", fa, fb, (long double)fa - fb, check::SoftExtended(fa) - check::SoftExtended(fb));
    compareSingles("fa * fb", fa, fb, (long double)fa * fb, check::SoftExtended(fa) * check::SoftExtended(fb));
    compareSingles("fa / fb", fa, fb, (long double)fa / fb, check::SoftExtended(fa) / check::SoftExtended(fb));
    return 0;
}
