#include "check/soft_extended.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace check {

namespace {

using Wide = unsigned __int128;

constexpr int kBias = 16383;
constexpr uint16_t kSign = 0x8000;
constexpr uint16_t kMaxExponent = 0x7FFF;
constexpr uint64_t kIntegerBit = uint64_t(1) << 63;
constexpr uint64_t kQuietBit = uint64_t(1) << 62;

bool isNan(const SoftExtended& x) {
    return (x.signAndExponent() & kMaxExponent) == kMaxExponent && (x.significand() << 1) != 0;
}
bool isInfinite(const SoftExtended& x) {
    return (x.signAndExponent() & kMaxExponent) == kMaxExponent && (x.significand() << 1) == 0;
}
bool isZero(const SoftExtended& x) { return (x.signAndExponent() & kMaxExponent) == 0 && x.significand() == 0; }
bool isNegative(const SoftExtended& x) { return (x.signAndExponent() & kSign) != 0; }
// An encoding that the x87 takes for no number (the integer bit clear above
// the least exponent: an unnormal, a pseudo-zero, a pseudo-infinity or a
// pseudo-NaN): an invalid operand, whatever the other one is.
bool isUnsupported(const SoftExtended& x) {
    return (x.signAndExponent() & kMaxExponent) != 0 && !(x.significand() & kIntegerBit);
}
bool eitherUnsupported(const SoftExtended& a, const SoftExtended& b) { return isUnsupported(a) || isUnsupported(b); }

SoftExtended infinity(bool negative) {
    return SoftExtended::fromBits(negative ? kSign | kMaxExponent : kMaxExponent, kIntegerBit);
}
SoftExtended zero(bool negative) { return SoftExtended::fromBits(negative ? kSign : 0, 0); }

// The NaN that an invalid operation gives: negative, quiet, no payload.
SoftExtended defaultNan() { return SoftExtended::fromBits(kSign | kMaxExponent, kIntegerBit | kQuietBit); }

// The NaN that an operation with a NaN operand gives, as the x87 chooses
// it: the one NaN operand; of two, a quiet one before a signalling one,
// else the one with the larger significand, the positive one when their
// significands are the same; made quiet.
SoftExtended propagatedNan(const SoftExtended& a, const SoftExtended& b) {
    const SoftExtended* chosen = &a;
    if (!isNan(a)) {
        chosen = &b;
    } else if (isNan(b)) {
        const uint64_t sa = a.significand(), sb = b.significand();
        if ((sa & kQuietBit) != (sb & kQuietBit)) {
            if (sb & kQuietBit) chosen = &b;
        } else if (sb > sa || (sb == sa && !(b.signAndExponent() & kSign))) {
            chosen = &b;
        }
    }
    return SoftExtended::fromBits(chosen->signAndExponent(), chosen->significand() | kQuietBit);
}

// A finite non-zero number as significand x 2^(exponent - 63), the
// significand's top bit set (a subnormal made normal, its exponent below
// the normal range).
struct Unpacked {
    bool negative;
    int exponent;
    uint64_t significand;
};

Unpacked unpack(const SoftExtended& x) {
    const int field = x.signAndExponent() & kMaxExponent;
    uint64_t significand = x.significand();
    int exponent = (field == 0 ? 1 : field) - kBias;
    const int shift = __builtin_clzll(significand);
    return Unpacked{isNegative(x), exponent - shift, significand << shift};
}

int leadingZeros(Wide m) {
    const uint64_t high = uint64_t(m >> 64);
    return high != 0 ? __builtin_clzll(high) : 64 + __builtin_clzll(uint64_t(m));
}

// (high x 2^64 + low) / d, where d has its top bit set and high < d, so
// that the quotient fits in 64 bits, and the remainder. With d's
// reciprocal, as Moeller and Granlund divide by an invariant integer: two
// multiplications and a correction; the reciprocal of the last two
// divisors is kept, since a formula's divisors repeat over a loop.
uint64_t reciprocal(uint64_t d) {
    struct Entry {
        uint64_t divisor = 0, reciprocal = 0;
    };
    static thread_local Entry kept[2];
    static thread_local int next = 0;
    for (const Entry& e : kept)
        if (e.divisor == d) return e.reciprocal;
    const uint64_t v = uint64_t(((Wide(~d) << 64) | ~uint64_t(0)) / d);  // (2^128 - 1) / d - 2^64
    kept[next] = Entry{d, v};
    next ^= 1;
    return v;
}

uint64_t divide(uint64_t high, uint64_t low, uint64_t d, uint64_t& remainder) {
    const uint64_t v = reciprocal(d);
    Wide q = Wide(v) * high + ((Wide(high) + 1) << 64) + low;
    uint64_t q1 = uint64_t(q >> 64);
    const uint64_t q0 = uint64_t(q);
    uint64_t r = low - q1 * d;
    if (r > q0) {
        --q1;
        r += d;
    }
    if (r >= d) {
        ++q1;
        r -= d;
    }
    remainder = r;
    return q1;
}

// The one rounding of every operation: the exact result m x 2^(exponent -
// 127), with `sticky` for any non-zero bits below m, to 64 bits, to nearest
// with ties to even, in the x87's exponent range (onto the subnormal grid
// below it, to an infinity above it).
SoftExtended rounded(bool negative, int exponent, Wide m, bool sticky) {
    if (m == 0) return zero(negative);  // sticky alone never comes without m
    const int shift = leadingZeros(m);
    m <<= shift;
    exponent -= shift;
    int field = exponent + kBias;
    if (field < 1) {  // below the normal range: fewer bits of the significand
        const int extra = 1 - field;
        if (extra >= 128) {
            sticky = true;
            m = 0;
        } else {
            sticky = sticky || (m << (128 - extra)) != 0;
            m >>= extra;
        }
        field = 1;
    }
    uint64_t significand = uint64_t(m >> 64);
    const uint64_t rest = uint64_t(m);
    constexpr uint64_t kHalf = uint64_t(1) << 63;
    if (rest > kHalf || (rest == kHalf && (sticky || (significand & 1)))) {
        if (++significand == 0) {
            significand = kIntegerBit;
            ++field;
        }
    }
    if (!(significand & kIntegerBit)) field = 0;  // a subnormal, or zero
    if (field >= kMaxExponent) return infinity(negative);
    return SoftExtended::fromBits(uint16_t((negative ? kSign : 0) | field), significand);
}

SoftExtended add(const SoftExtended& a, const SoftExtended& b, bool negateB) {
    if (eitherUnsupported(a, b)) return defaultNan();
    if (isNan(a) || isNan(b)) return propagatedNan(a, b);
    const bool signA = isNegative(a), signB = isNegative(b) != negateB;
    if (isInfinite(a) || isInfinite(b)) {
        if (isInfinite(a) && isInfinite(b) && signA != signB) return defaultNan();
        return infinity(isInfinite(a) ? signA : signB);
    }
    if (isZero(a) && isZero(b)) return zero(signA && signB);
    Unpacked x = isZero(a) ? Unpacked{} : unpack(a), y = isZero(b) ? Unpacked{} : unpack(b);
    // A sum with zero is the other number, in its canonical form (a
    // pseudo-denormal becomes the normal number it stands for).
    if (isZero(b)) return rounded(signA, x.exponent + 1, Wide(x.significand) << 63, false);
    if (isZero(a)) return rounded(signB, y.exponent + 1, Wide(y.significand) << 63, false);
    x.negative = signA;
    y.negative = signB;
    if (y.exponent > x.exponent || (y.exponent == x.exponent && y.significand > x.significand)) std::swap(x, y);
    // Both with a bit of headroom: m x 2^(exponent - 126).
    const Wide mx = Wide(x.significand) << 63;
    Wide my = Wide(y.significand) << 63;
    const int distance = x.exponent - y.exponent;
    bool sticky = false;
    if (distance >= 128) {
        sticky = true;
        my = 0;
    } else if (distance > 0) {
        sticky = (my << (128 - distance)) != 0;
        my >>= distance;
    }
    if (x.negative == y.negative) return rounded(x.negative, x.exponent + 1, mx + my, sticky);
    // What was cut from the smaller one makes the difference a little less.
    Wide difference = mx - my - (sticky ? 1 : 0);
    if (difference == 0 && !sticky) return zero(false);
    return rounded(x.negative, x.exponent + 1, difference, sticky);
}

// IEEE binary32 and binary64 fields.
template <typename Bits, int kFractionBits, int kExponentBits>
SoftExtended widen(Bits bits) {
    constexpr int kTotal = int(sizeof(Bits)) * 8;
    constexpr Bits kFractionMask = (Bits(1) << kFractionBits) - 1;
    constexpr int kMax = (1 << kExponentBits) - 1, kNarrowBias = kMax / 2;
    const uint16_t sign = (bits >> (kTotal - 1)) ? kSign : 0;
    const int exponent = int((bits >> kFractionBits) & Bits(kMax));
    const uint64_t fraction = uint64_t(bits & kFractionMask) << (63 - kFractionBits);
    if (exponent == kMax) {
        if (fraction == 0) return SoftExtended::fromBits(sign | kMaxExponent, kIntegerBit);
        return SoftExtended::fromBits(sign | kMaxExponent, kIntegerBit | kQuietBit | fraction);
    }
    if (exponent == 0) {
        if (fraction == 0) return SoftExtended::fromBits(sign, 0);
        // A subnormal of the narrow format is a normal extended number.
        int shift = __builtin_clzll(fraction);
        return SoftExtended::fromBits(uint16_t(sign | (1 - kNarrowBias + kBias - shift)), fraction << shift);
    }
    return SoftExtended::fromBits(uint16_t(sign | (exponent - kNarrowBias + kBias)), kIntegerBit | fraction);
}

// Orders two numbers that are not NaNs: -1, 0 or 1 (a pseudo-denormal by
// the value it stands for).
int compare(const SoftExtended& a, const SoftExtended& b) {
    const bool za = isZero(a), zb = isZero(b);
    if (za && zb) return 0;
    if (za) return isNegative(b) ? 1 : -1;
    if (zb) return isNegative(a) ? -1 : 1;
    const Unpacked x = unpack(a), y = unpack(b);
    if (x.negative != y.negative) return x.negative ? -1 : 1;
    const int magnitude = x.exponent != y.exponent         ? (x.exponent < y.exponent ? -1 : 1)
                          : x.significand != y.significand ? (x.significand < y.significand ? -1 : 1)
                                                           : 0;
    return x.negative ? -magnitude : magnitude;
}

}  // namespace

SoftExtended SoftExtended::fromBits(uint16_t signAndExponent, uint64_t significand) {
    SoftExtended x;
    x.signAndExponent_ = signAndExponent;
    x.significand_ = significand;
    return x;
}

SoftExtended::SoftExtended(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    *this = widen<uint32_t, 23, 8>(bits);
}

SoftExtended::SoftExtended(double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    *this = widen<uint64_t, 52, 11>(bits);
}

// To 24 bits, to nearest with ties to even, onto the single's subnormal
// grid below its normal range, an infinity above it.
SoftExtended::operator float() const {
    uint32_t bits = isNegative(*this) ? 0x80000000u : 0u;
    if (isUnsupported(*this)) {
        bits = 0xFFC00000u;     // the default NaN
    } else if (isNan(*this)) {  // the sign and the upper 23 bits of the fraction, made quiet
        bits |= 0x7F800000u | 0x400000u | uint32_t((significand_ >> 40) & 0x7FFFFFu);
    } else if (isInfinite(*this)) {
        bits |= 0x7F800000u;
    } else if (!isZero(*this)) {
        const Unpacked x = unpack(*this);
        int field = x.exponent + 127;
        int cut = 40 + (field < 1 ? 1 - field : 0);  // bits of the significand below the result
        uint64_t kept = 0, rest = 0;
        bool sticky = false;
        if (cut < 64) {
            kept = x.significand >> cut;
            rest = x.significand << (64 - cut);
        } else {
            rest = cut == 64 ? x.significand : 0;
            sticky = cut > 64;
        }
        const uint64_t half = uint64_t(1) << 63;
        sticky = sticky || (rest & (half - 1)) != 0;
        if ((rest & half) && (sticky || (kept & 1))) ++kept;
        if (field < 1) {
            bits |= uint32_t(kept);  // a subnormal, or the least normal number where it rounded up
        } else {
            if (kept == (uint64_t(1) << 24)) {
                kept >>= 1;
                ++field;
            }
            bits |= field >= 255 ? 0x7F800000u : uint32_t(field) << 23 | (uint32_t(kept) & 0x7FFFFFu);
        }
    }
    float single;
    std::memcpy(&single, &bits, sizeof single);
    return single;
}

SoftExtended operator+(const SoftExtended& a, const SoftExtended& b) { return add(a, b, false); }
SoftExtended operator-(const SoftExtended& a, const SoftExtended& b) { return add(a, b, true); }

SoftExtended operator*(const SoftExtended& a, const SoftExtended& b) {
    if (eitherUnsupported(a, b)) return defaultNan();
    if (isNan(a) || isNan(b)) return propagatedNan(a, b);
    const bool negative = isNegative(a) != isNegative(b);
    if (isInfinite(a) || isInfinite(b)) return isZero(a) || isZero(b) ? defaultNan() : infinity(negative);
    if (isZero(a) || isZero(b)) return zero(negative);
    const Unpacked x = unpack(a), y = unpack(b);
    return rounded(negative, x.exponent + y.exponent + 1, Wide(x.significand) * y.significand, false);
}

SoftExtended operator/(const SoftExtended& a, const SoftExtended& b) {
    if (eitherUnsupported(a, b)) return defaultNan();
    if (isNan(a) || isNan(b)) return propagatedNan(a, b);
    const bool negative = isNegative(a) != isNegative(b);
    if (isInfinite(a)) return isInfinite(b) ? defaultNan() : infinity(negative);
    if (isInfinite(b)) return zero(negative);
    if (isZero(b)) return isZero(a) ? defaultNan() : infinity(negative);
    if (isZero(a)) return zero(negative);
    const Unpacked x = unpack(a), y = unpack(b);
    // 64 bits of the quotient in one division (of x.significand x 2^63, or
    // x 2^64 where the divisor is the larger), and below them what the
    // remainder says of the rest: above a half, a half, below it, nothing.
    const bool larger = x.significand >= y.significand;
    uint64_t remainder;
    const uint64_t quotient = larger ? divide(x.significand >> 1, x.significand << 63, y.significand, remainder)
                                     : divide(x.significand, 0, y.significand, remainder);
    const uint64_t half = uint64_t(1) << 63, other = y.significand - remainder;
    const uint64_t below = remainder == 0 ? 0 : remainder > other ? half + 1 : remainder == other ? half : 1;
    return rounded(negative, x.exponent - y.exponent - (larger ? 0 : 1), Wide(quotient) << 64 | below, false);
}

SoftExtended sqrt(const SoftExtended& a) {
    if (isUnsupported(a)) return defaultNan();
    if (isNan(a)) return propagatedNan(a, a);
    if (isZero(a)) return a;
    if (isNegative(a)) return defaultNan();
    if (isInfinite(a)) return a;
    const Unpacked x = unpack(a);
    // n = significand x 2^s, with an even power of two left over: n lies
    // in [2^126, 2^128), its root r in [2^63, 2^64).
    const int power = x.exponent - 63, s = ((power - 64) % 2 == 0) ? 64 : 63;
    const Wide n = Wide(x.significand) << s;
    // A double's root to begin with, two Newton steps, then the last ulp.
    constexpr uint64_t kMost = ~uint64_t(0);
    const double guess = std::sqrt(double(n));
    uint64_t r = guess >= 18446744073709549568.0 ? kMost : std::max(uint64_t(guess), kIntegerBit);
    for (int i = 0; i < 2; ++i) {
        const Wide next = (Wide(r) + n / r) >> 1;
        r = next > kMost ? kMost : uint64_t(next);
    }
    while (Wide(r) * r > n) --r;
    while (r != kMost && Wide(r + 1) * (r + 1) <= n) ++r;
    // The root lies above r + 1/2 exactly when n - r^2 > r; never on it.
    int exponent = 63 + (power - s) / 2;
    if (n - Wide(r) * r > r && ++r == 0) {
        r = kIntegerBit;
        ++exponent;
    }
    return SoftExtended::fromBits(uint16_t(exponent + kBias), r);
}

SoftExtended fabs(const SoftExtended& a) {
    return SoftExtended::fromBits(uint16_t(a.signAndExponent() & ~kSign), a.significand());
}

// Unordered with a NaN or an encoding that is no number.
bool operator>(const SoftExtended& a, const SoftExtended& b) {
    return !isNan(a) && !isNan(b) && !eitherUnsupported(a, b) && compare(a, b) > 0;
}

bool operator>=(const SoftExtended& a, const SoftExtended& b) {
    return !isNan(a) && !isNan(b) && !eitherUnsupported(a, b) && compare(a, b) >= 0;
}

}  // namespace check
