// SoftExtended against the x87: every operation of the check's formulas on
// random and hard operands, the results compared bit for bit (a NaN with its
// sign and payload). Reports the figures; exits 1 on any difference.
//   extended_diff_test [PAIRS [SEED]]
#include <fpu_control.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "check/soft_extended.h"

using check::SoftExtended;

namespace {

static_assert(LDBL_MANT_DIG == 64, "the x87 extended format is the reference");

struct Bits {
    uint16_t signAndExponent;
    uint64_t significand;
    bool operator==(const Bits&) const = default;
};

Bits bitsOf(long double x) {
    Bits b{};
    std::memcpy(&b.significand, &x, 8);
    std::memcpy(&b.signAndExponent, reinterpret_cast<const char*>(&x) + 8, 2);
    return b;
}
long double native(Bits b) {
    long double x = 0;
    std::memcpy(&x, &b.significand, 8);
    std::memcpy(reinterpret_cast<char*>(&x) + 8, &b.signAndExponent, 2);
    return x;
}
Bits bitsOf(const SoftExtended& x) { return Bits{x.signAndExponent(), x.significand()}; }
SoftExtended soft(Bits b) { return SoftExtended::fromBits(b.signAndExponent, b.significand); }
uint32_t bitsOf(float f) {
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

// An extended number from its parts: value = significand x 2^(exponent -
// 63), the significand's top bit set; below the normal range a subnormal.
Bits compose(bool negative, int exponent, uint64_t significand) {
    long double x = std::ldexp(static_cast<long double>(significand), exponent - 63);
    Bits b = bitsOf(x);
    if (negative) b.signAndExponent |= 0x8000;
    return b;
}

class Operands {
public:
    explicit Operands(uint64_t seed) : rng_(seed) {}

    // One operand, of a kind drawn at random.
    Bits any() {
        switch (pick(12)) {
        case 0: return fromFloat(uint32_t(rng_()));
        case 1: return fromDouble(rng_());
        case 2: return special();
        case 3: return extendedAnyExponent();
        case 4: return subnormal();
        case 5: return pool_[pick(kPool)];
        case 6: return fewBits(pick(2) ? 32 : 33, pick(60) - 30);
        case 7: return floatBoundary();
        case 8: return anyEncoding();
        default: return extendedNear(pick(200) - 100);
        }
    }
    // A pair made to land on or next to a rounding boundary of 64 bits.
    void hardPair(char operation, Bits& a, Bits& b) {
        int e = pick(200) - 100;
        switch (operation) {
        case '+':
        case '-': {  // b is half a unit in the last place of a, or next to it
            a = extendedNear(e);
            int ea = int(std::ilogb(native(a)));
            uint64_t s = (uint64_t(1) << 63) | (pick(4) == 0 ? 0 : rng_() >> 62);
            b = compose(pick(2), ea - 64 - pick(3), s);
            if (operation == '-') b.signAndExponent ^= 0x8000;
            break;
        }
        case '*':  // significands of 32 or 33 bits: exact products, ties, near ties
            a = fewBits(32 + pick(2), e);
            b = fewBits(32 + pick(2), pick(200) - 100);
            break;
        case '/': {  // a = b x c, then a moved by one unit in the last place
            if (pick(2) == 0) {
                nearHalfQuotient(e, a, b);
                break;
            }
            Bits c = fewBits(32, e), d = fewBits(32, pick(40) - 20);
            long double product = native(c) * native(d);
            a = bitsOf(product);
            a.significand += uint64_t(pick(3)) - 1;
            b = d;
            break;
        }
        default: {  // sqrt: squares of 32-bit numbers, moved by one unit
            Bits c = fewBits(32, e / 2);
            a = bitsOf(native(c) * native(c));
            a.significand += uint64_t(pick(3)) - 1;
            b = a;
            break;
        }
        }
    }
    // Significands x < y whose quotient x 2^64 / y lies as close to halfway
    // between two integers as a quotient can: a remainder of (y - 1) / 2
    // or (y + 1) / 2, y odd, or next to them; in the normal range and on
    // the subnormal grid.
    void nearHalfQuotient(int exponent, Bits& a, Bits& b) {
        using Wide = unsigned __int128;
        for (;;) {
            const uint64_t y = rng_() | (uint64_t(1) << 63) | 1;
            const uint64_t remainder = y / 2 + uint64_t(pick(4)) - 1;  // (y - 1) / 2 - 1 ... (y + 1) / 2 + 1
            // x = remainder / 2^64 (mod y): 2^64 is y's complement modulo y.
            const uint64_t x = uint64_t(Wide(remainder) * inverse(uint64_t(0) - y, y) % y);
            if (!(x >> 63)) continue;
            // Now and then the quotient falls onto the subnormal grid.
            const bool tiny = pick(4) == 0;
            const int eb = tiny ? 16000 + pick(300) : pick(40) - 20;
            a = compose(pick(2), tiny ? eb - 16383 - pick(64) : exponent, x);
            b = compose(pick(2), eb, y);
            return;
        }
    }
    // The inverse of t modulo an odd m, by Euclid.
    static uint64_t inverse(uint64_t t, uint64_t m) {
        __int128 r0 = m, r1 = t % m, s0 = 0, s1 = 1;
        while (r1 != 0) {
            const __int128 q = r0 / r1, r2 = r0 - q * r1, s2 = s0 - q * s1;
            r0 = r1, r1 = r2, s0 = s1, s1 = s2;
        }
        return uint64_t(s0 < 0 ? s0 + m : s0);
    }
    void remember(Bits result) { pool_[pick(kPool)] = result; }
    int pick(int n) { return int(rng_() % uint64_t(n)); }

private:
    static constexpr int kPool = 64;

    static Bits fromFloat(uint32_t b) {
        float f;
        std::memcpy(&f, &b, 4);
        return bitsOf(static_cast<long double>(f));
    }
    static Bits fromDouble(uint64_t b) {
        double d;
        std::memcpy(&d, &b, 8);
        return bitsOf(static_cast<long double>(d));
    }
    Bits special() {
        const long double values[] = {
            0.0L,     1.0L,    LDBL_MAX, LDBL_MIN,     LDBL_TRUE_MIN, LDBL_MIN - LDBL_TRUE_MIN,
            INFINITY, FLT_MAX, FLT_MIN,  FLT_TRUE_MIN, DBL_MAX,       DBL_TRUE_MIN,
            0.001L,   1000.0L};
        Bits b = bitsOf(values[pick(sizeof values / sizeof *values)]);
        if (pick(2)) b.signAndExponent ^= 0x8000;
        if (pick(8) == 0) {  // a quiet NaN, with a payload now and then
            b.signAndExponent |= 0x7FFF;
            b.significand = (uint64_t(3) << 62) | (pick(2) ? rng_() >> 2 : 0);
        }
        return b;
    }
    Bits extendedAnyExponent() {
        int exponent = 1 + pick(32766);
        return Bits{uint16_t((pick(2) ? 0x8000 : 0) | exponent), rng_() | (uint64_t(1) << 63)};
    }
    Bits subnormal() { return Bits{uint16_t(pick(2) ? 0x8000 : 0), rng_() >> (1 + pick(63))}; }
    // Any 80 bits, mostly with the integer bit clear: the encodings that
    // are no number (unnormals, pseudo-zeros, pseudo-infinities and
    // pseudo-NaNs), and pseudo-denormals, besides numbers.
    Bits anyEncoding() {
        const uint16_t signAndExponent = pick(4) == 0 ? uint16_t(rng_()) & 0x8000 : uint16_t(rng_());
        const uint64_t significand = pick(4) == 0 ? rng_() : rng_() & ~(uint64_t(1) << 63);
        return Bits{pick(4) == 0 ? uint16_t(signAndExponent | 0x7FFF) : signAndExponent,
                    pick(8) == 0 ? significand & (uint64_t(1) << 63) : significand};
    }
    Bits extendedNear(int exponent) { return compose(pick(2), exponent, rng_() | (uint64_t(1) << 63)); }
    // A significand of `bits` bits, the rest zero.
    Bits fewBits(int bits, int exponent) {
        uint64_t s = (rng_() | (uint64_t(1) << 63)) & ~((uint64_t(1) << (64 - bits)) - 1);
        return compose(pick(2), exponent, s);
    }
    // Next to a point where rounding to single changes: half a unit of a
    // single above a single, give or take one unit of 64 bits, also among
    // the singles' subnormals and at the largest single.
    Bits floatBoundary() {
        float f;
        switch (pick(3)) {
        case 0: {
            uint32_t b = uint32_t(rng_()) & 0x7F7FFFFF;
            std::memcpy(&f, &b, 4);
            break;
        }
        case 1: f = FLT_TRUE_MIN * float(pick(1 << 23)); break;
        default: f = FLT_MAX; break;
        }
        long double half = (std::nextafter(f, INFINITY) - static_cast<long double>(f)) / 2;
        if (!std::isfinite(half)) half = std::ldexp(1.0L, 103);  // above FLT_MAX
        Bits b = bitsOf(static_cast<long double>(f) + half);
        b.significand += uint64_t(pick(3)) - 1;
        if (pick(2)) b.signAndExponent ^= 0x8000;
        return b;
    }

    std::mt19937_64 rng_;
    Bits pool_[kPool] = {};
};

struct Tally {
    const char* name;
    long long compared = 0;
    long long differing = 0;
};

void report(Tally& t, bool same, const std::string& what) {
    ++t.compared;
    if (same) return;
    if (++t.differing <= 10) std::printf("DIFFERS %s: %s\n", t.name, what.c_str());
}

std::string show(Bits b) {
    char text[64];
    std::snprintf(text, sizeof text, "%04x:%016llx", b.signAndExponent, static_cast<unsigned long long>(b.significand));
    return text;
}

// Two singles: the second at random, next to the first (a difference that
// cancels, a sum near a tie), a subnormal, or of an exponent that puts the
// product or the quotient among the singles' subnormals.
void drawSingles(std::mt19937_64& rng, float& a, float& b) {
    const uint32_t first = uint32_t(rng());
    uint32_t second = uint32_t(rng());
    const int exponent = int((first >> 23) & 0xFF), near = int(rng() % 24) - 12;
    const auto withExponent = [](uint32_t bits, int e) {
        return (bits & 0x807FFFFFu) | uint32_t(e < 1 ? 1 : e > 254 ? 254 : e) << 23;
    };
    switch (rng() % 6) {
    case 0: second = first + uint32_t(rng() % 5) - 2; break;
    case 1: second &= 0x807FFFFFu; break;
    case 2: second = withExponent(second, 114 - exponent + near); break;  // a x b near 2^-140
    case 3: second = withExponent(second, exponent + 140 + near); break;  // a / b near 2^-140
    default: break;
    }
    std::memcpy(&a, &first, 4);
    std::memcpy(&b, &second, 4);
}

// An operation on two widened singles, as the formulas write it: its bits,
// its single (which the soft format takes as the single operation's own
// result), and its use in a further operation, a comparison, fabs and sqrt.
void compareSingles(Tally& tally, char operation, float a, float b) {
    const long double x = a, y = b;
    const SoftExtended p = a, q = b;
    long double exact = 0;
    SoftExtended got = p;
    switch (operation) {
    case '+': exact = x + y, got = p + q; break;
    case '-': exact = x - y, got = p - q; break;
    case '*': exact = x * y, got = p * q; break;
    default: exact = x / y, got = p / q; break;
    }
    const float nativeSingle = static_cast<float>(exact), softSingle = static_cast<float>(got);
    const long double third = 0.1;
    const bool same = bitsOf(exact) == bitsOf(got) && bitsOf(nativeSingle) == bitsOf(softSingle) &&
                      bitsOf(exact * third) == bitsOf(got * SoftExtended(0.1)) && (exact > x) == (got > p) &&
                      bitsOf(std::fabs(exact)) == bitsOf(fabs(got)) && bitsOf(std::sqrt(exact)) == bitsOf(sqrt(got));
    char text[64];
    std::snprintf(text, sizeof text, "%a %c %a", double(a), operation, double(b));
    report(tally, same, text);
}

}  // namespace

int main(int argc, char** argv) {
    const long long pairs = argc > 1 ? std::atoll(argv[1]) : 1000000;
    const uint64_t seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 20261222;
    // 64-bit significand, round to nearest, every exception masked.
    fpu_control_t word = _FPU_EXTENDED | _FPU_RC_NEAREST | 0x3F;
    _FPU_SETCW(word);

    Tally add{"a + b"}, subtract{"a - b"}, multiply{"a * b"}, divide{"a / b"}, root{"sqrt(a)"}, absolute{"fabs(a)"},
        compare{"a > b, a >= b, a < b, a <= b"}, single{"float(a)"}, fromSingle{"widen single"},
        fromDouble{"widen double"}, singles{"singles a op b, and its use"};
    Operands operands(seed);
    std::mt19937_64 rng(seed ^ 0x5DEECE66Dull);
    for (long long i = 0; i < pairs; ++i) {
        for (char operation : {'+', '-', '*', '/', 'r'}) {
            Bits a = operands.any(), b = operands.any();
            if (operands.pick(2)) operands.hardPair(operation, a, b);
            const long double x = native(a), y = native(b);
            const SoftExtended p = soft(a), q = soft(b);
            Bits expected{}, got{};
            Tally* tally = nullptr;
            switch (operation) {
            case '+': expected = bitsOf(x + y), got = bitsOf(p + q), tally = &add; break;
            case '-': expected = bitsOf(x - y), got = bitsOf(p - q), tally = &subtract; break;
            case '*': expected = bitsOf(x * y), got = bitsOf(p * q), tally = &multiply; break;
            case '/': expected = bitsOf(x / y), got = bitsOf(p / q), tally = &divide; break;
            default: expected = bitsOf(std::sqrt(x)), got = bitsOf(sqrt(p)), tally = &root; break;
            }
            report(*tally, expected == got,
                   show(a) + " " + operation + " " + show(b) + ": x87 " + show(expected) + ", soft " + show(got));
            operands.remember(expected);
            for (const Bits& narrowed : {expected, a}) {
                const float fx = static_cast<float>(native(narrowed)), fp = static_cast<float>(soft(narrowed));
                report(single, bitsOf(fx) == bitsOf(fp), show(narrowed));
            }
            report(absolute, bitsOf(std::fabs(x)) == bitsOf(fabs(p)), show(a));
            const bool natives[] = {x > y, x >= y, x < y, x <= y}, softs[] = {p > q, p >= q, p < q, p <= q};
            report(compare, std::memcmp(natives, softs, sizeof natives) == 0, show(a) + " " + show(b));
        }
        uint32_t f = uint32_t(rng());
        float fv;
        std::memcpy(&fv, &f, 4);
        report(fromSingle, bitsOf(static_cast<long double>(fv)) == bitsOf(SoftExtended(fv)), std::to_string(f));
        uint64_t d = rng();
        double dv;
        std::memcpy(&dv, &d, 8);
        report(fromDouble, bitsOf(static_cast<long double>(dv)) == bitsOf(SoftExtended(dv)), std::to_string(d));
        for (char operation : {'+', '-', '*', '/'}) {
            float fa, fb;
            drawSingles(rng, fa, fb);
            compareSingles(singles, operation, fa, fb);
        }
    }
    long long compared = 0, differing = 0;
    for (Tally* t : {&add, &subtract, &multiply, &divide, &root, &absolute, &compare, &single, &fromSingle, &fromDouble,
                     &singles}) {
        std::printf("%-28s %12lld compared, %lld differing\n", t->name, t->compared, t->differing);
        compared += t->compared;
        differing += t->differing;
    }
    std::printf("seed %llu: %lld results compared bit for bit\n", static_cast<unsigned long long>(seed), compared);
    std::printf("%lld passed, %lld failed\n", compared - differing, differing);
    return differing == 0 ? 0 : 1;
}
