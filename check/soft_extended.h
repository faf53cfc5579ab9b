// The x87 extended format without an x87: a 64-bit significand, rounding to
// nearest with ties to even, the extended exponent range with its
// subnormals, and NaNs as the x87 makes and passes them on (and, as the
// x87, any encoding that is no number taken as an invalid operand). Each
// operation is computed exactly on 64-bit significands and rounded once at
// 64 bits; the value is kept in the x87's own 80-bit layout, so that it can
// be compared bit for bit with a native long double. (An operation on two
// singles waits, as the class says, until it is known whether only its
// single is wanted.)
//
// Everything is inline, so that a formula compiles to straight code: each
// operation first takes the way of two normal numbers, and only the rarer
// operands (zeros, subnormals, infinities, NaNs and the encodings that are
// no number) go through the general cases.
//
// Map: the class; the classes of encodings and the NaN rules; `rounded`,
// the one rounding; the operations; widening and narrowing; comparisons;
// the pending operations on singles; the operators.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>

namespace check {

class SoftExtended {
public:
    // Widening is exact.
    SoftExtended(float value);   // NOLINT: as implicit as the native widening
    SoftExtended(double value);  // NOLINT
    // To the nearest single, ties to even; too large a value is an infinity.
    explicit operator float() const;

    // The 80 bits as the x87 keeps them: sign and biased exponent (16 bits),
    // and the significand with its explicit integer bit.
    static SoftExtended fromBits(uint16_t signAndExponent, uint64_t significand) {
        const bool normal = uint16_t((signAndExponent & 0x7FFF) - 1) < 0x7FFE && (significand >> 63);
        return SoftExtended(signAndExponent | (normal ? kNormal : 0), significand);
    }
    // fromBits, where the operation that made the bits knows them for a
    // normal number, and the compiler, seeing kNormal set, knows it too.
    // The 16 bits of sign and exponent are added to kNormal, so that it
    // folds into the sum that makes them.
    static SoftExtended fromNormalBits(uint32_t signAndExponent, uint64_t significand) {
        return SoftExtended(signAndExponent + kNormal, significand);
    }
    [[gnu::always_inline]] uint16_t signAndExponent() const { return uint16_t(settled().word_); }
    [[gnu::always_inline]] uint64_t significand() const { return settled().significand_; }
    // The same, of a number known to be settled: what the operations take
    // (each operator settles its operands) and what they make.
    uint16_t settledSignAndExponent() const { return uint16_t(word_); }
    uint64_t settledSignificand() const { return significand_; }

    // A normal number: an exponent inside the range, the integer bit set.
    // kNormal is the one bit above the 16 of sign and exponent: compared,
    // not masked, it is a range that the compiler follows through sums.
    bool isNormal() const { return word_ >= kNormal; }  // of a settled number
    [[gnu::always_inline]] SoftExtended withoutSign() const {
        const SoftExtended x = settled();
        return SoftExtended(x.word_ & ~uint32_t(0x8000), x.significand_);
    }

    // A sum, difference, product or quotient of two normal singles, where
    // only its single is wanted, need not be computed at 64 bits: rounded
    // to 64 bits and then to 24, it is the single operation's own result,
    // since 64 >= 2 x 24 + 2 makes the second rounding innocuous, and no
    // such result leaves the extended format's normal range. (So the x87's
    // compilers, too, make such a formula one single operation.) Such an
    // operation is kept pending, as its two singles: narrowing carries it
    // out in single precision; anything else settles it first, computing
    // it here.
    [[gnu::always_inline]] SoftExtended settled() const {
        if (word_ >= kPending) [[unlikely]]
            return computed(settle(*this));
        return *this;
    }
    friend SoftExtended operator+(SoftExtended a, SoftExtended b);
    friend SoftExtended operator-(SoftExtended a, SoftExtended b);
    friend SoftExtended operator*(SoftExtended a, SoftExtended b);
    friend SoftExtended operator/(SoftExtended a, SoftExtended b);

private:
    // Above the 16 bits of sign and exponent: kNormal, whether the number
    // is normal, so that each operation takes its usual operands after one
    // test; kSingle, with it, for a widened single; or kPending, for a
    // pending operation, with its kind in the low bits and its singles in
    // the significand's halves.
    static constexpr uint32_t kNormal = uint32_t(1) << 16, kSingle = uint32_t(1) << 17, kPending = uint32_t(1) << 18;
    enum Kind : uint32_t { kSum, kDifference, kProduct, kQuotient };

    SoftExtended() = default;
    SoftExtended(uint32_t word, uint64_t significand) : word_(word), significand_(significand) {}

    static bool bothSingles(SoftExtended a, SoftExtended b) { return (a.word_ & b.word_ & kSingle) != 0; }
    // What an operation computes is neither a widened single nor pending:
    // the bits that say so are cleared, which costs little and tells the
    // compiler, so that the next operation asks neither.
    static SoftExtended computed(SoftExtended x) { return SoftExtended(x.word_ & (kNormal | 0xFFFF), x.significand_); }
    // The single that a widened single stands for.
    static uint32_t singleBits(SoftExtended x) {
        return (x.word_ & 0x8000) << 16 | ((x.word_ & 0x7FFF) - 0x3F80) << 23 |
               (uint32_t(x.significand_ >> 40) & 0x7FFFFF);
    }
    static SoftExtended pending(Kind kind, SoftExtended a, SoftExtended b) {
        return SoftExtended(kPending + kind, uint64_t(singleBits(b)) << 32 | singleBits(a));
    }
    float pendingSingle() const;
    static SoftExtended settle(SoftExtended pending);

    uint32_t word_ = 0;
    uint64_t significand_ = 0;
};

namespace soft_extended {

// The way of two normal numbers is compiled into each formula; the other
// cases are called.
#define HOT [[gnu::always_inline]] inline
#define COLD [[gnu::noinline]] inline

using Wide = unsigned __int128;

constexpr int kBias = 16383;
constexpr uint16_t kSign = 0x8000;
constexpr uint16_t kMaxExponent = 0x7FFF;
constexpr uint64_t kIntegerBit = uint64_t(1) << 63;
constexpr uint64_t kQuietBit = uint64_t(1) << 62;
constexpr uint64_t kHalf = uint64_t(1) << 63;

HOT int field(SoftExtended x) { return x.settledSignAndExponent() & kMaxExponent; }
HOT bool isNegative(SoftExtended x) { return (x.settledSignAndExponent() & kSign) != 0; }
HOT bool isNormal(SoftExtended x) { return x.isNormal(); }
HOT bool bothNormal(SoftExtended a, SoftExtended b) { return a.isNormal() && b.isNormal(); }
HOT bool isNan(SoftExtended x) { return field(x) == kMaxExponent && (x.settledSignificand() << 1) != 0; }
HOT bool isInfinite(SoftExtended x) { return field(x) == kMaxExponent && (x.settledSignificand() << 1) == 0; }
HOT bool isZero(SoftExtended x) { return field(x) == 0 && x.settledSignificand() == 0; }
// An encoding that the x87 takes for no number (the integer bit clear above
// the least exponent: an unnormal, a pseudo-zero, a pseudo-infinity or a
// pseudo-NaN): an invalid operand, whatever the other one is.
HOT bool isUnsupported(SoftExtended x) { return field(x) != 0 && !(x.settledSignificand() & kIntegerBit); }
HOT bool eitherUnsupported(SoftExtended a, SoftExtended b) {
    return isUnsupported(a) || isUnsupported(b);
}

HOT SoftExtended infinity(bool negative) {
    return SoftExtended::fromBits(negative ? kSign | kMaxExponent : kMaxExponent, kIntegerBit);
}
HOT SoftExtended zero(bool negative) { return SoftExtended::fromBits(negative ? kSign : 0, 0); }

// The NaN that an invalid operation gives: negative, quiet, no payload.
inline SoftExtended defaultNan() { return SoftExtended::fromBits(kSign | kMaxExponent, kIntegerBit | kQuietBit); }

// The NaN that an operation with a NaN operand gives, as the x87 chooses
// it: the one NaN operand; of two, a quiet one before a signalling one,
// else the one with the larger significand, the positive one when their
// significands are the same; made quiet.
inline SoftExtended propagatedNan(SoftExtended a, SoftExtended b) {
    const SoftExtended* chosen = &a;
    if (!isNan(a)) {
        chosen = &b;
    } else if (isNan(b)) {
        const uint64_t sa = a.settledSignificand(), sb = b.settledSignificand();
        if ((sa & kQuietBit) != (sb & kQuietBit)) {
            if (sb & kQuietBit) chosen = &b;
        } else if (sb > sa || (sb == sa && !(b.settledSignAndExponent() & kSign))) {
            chosen = &b;
        }
    }
    return SoftExtended::fromBits(chosen->settledSignAndExponent(), chosen->settledSignificand() | kQuietBit);
}

// A finite non-zero number as significand x 2^(exponent - 63), the
// significand's top bit set (a subnormal made normal, its exponent below
// the normal range).
struct Unpacked {
    bool negative;
    int exponent;
    uint64_t significand;
};

HOT Unpacked unpack(SoftExtended x) {
    const int biased = field(x);
    const uint64_t significand = x.settledSignificand();
    const int exponent = (biased == 0 ? 1 : biased) - kBias;
    const int shift = __builtin_clzll(significand);
    return Unpacked{isNegative(x), exponent - shift, significand << shift};
}

// unpack for a normal number.
HOT Unpacked unpackNormal(SoftExtended x) {
    return Unpacked{isNegative(x), field(x) - kBias, x.settledSignificand()};
}

HOT int leadingZeros(Wide m) {
    const uint64_t high = uint64_t(m >> 64);
    return high != 0 ? __builtin_clzll(high) : 64 + __builtin_clzll(uint64_t(m));
}

// The one rounding of every operation: the exact result m x 2^(exponent -
// 127), with `sticky` for any non-zero bits below m, to 64 bits, to nearest
// with ties to even, in the x87's exponent range (onto the subnormal grid
// below it, to an infinity above it). m is normalized: its top bit is set;
// `biased` is the exponent field it would have.
HOT uint64_t roundedSignificand(Wide m, bool sticky, int& biased) {
    uint64_t significand = uint64_t(m >> 64);
    const uint64_t rest = uint64_t(m);
    if (rest > kHalf || (rest == kHalf && (sticky || (significand & 1)))) {
        if (++significand == 0) {
            significand = kIntegerBit;
            ++biased;
        }
    }
    return significand;
}

HOT SoftExtended roundedNormalized(bool negative, int biased, Wide m, bool sticky) {
    const uint64_t significand = roundedSignificand(m, sticky, biased);
    if (biased >= kMaxExponent) [[unlikely]]
        return infinity(negative);
    return SoftExtended::fromNormalBits(uint32_t((negative ? kSign : 0) + biased), significand);
}

// Below the normal range: fewer bits of the significand.
COLD SoftExtended roundedSubnormal(bool negative, int biased, Wide m, bool sticky) {
    const int extra = 1 - biased;
    if (extra >= 128) {
        sticky = true;
        m = 0;
    } else {
        sticky = sticky || (m << (128 - extra)) != 0;
        m >>= extra;
    }
    biased = 1;
    const uint64_t significand = roundedSignificand(m, sticky, biased);
    if (!(significand & kIntegerBit)) biased = 0;  // a subnormal, or zero
    return SoftExtended::fromBits(uint16_t((negative ? kSign : 0) | biased), significand);
}

HOT SoftExtended roundedFrom(bool negative, int biased, Wide m, bool sticky) {
    if (biased < 1) [[unlikely]]
        return roundedSubnormal(negative, biased, m, sticky);
    return roundedNormalized(negative, biased, m, sticky);
}

HOT SoftExtended rounded(bool negative, int exponent, Wide m, bool sticky) {
    if (m == 0) return zero(negative);  // sticky alone never comes without m
    const int shift = leadingZeros(m);
    return roundedFrom(negative, exponent - shift + kBias, m << shift, sticky);
}

// rounded, for an m of at least 2^126 (a product, or a sum of two numbers
// of the same sign).
HOT SoftExtended roundedFromTop(bool negative, int exponent, Wide m, bool sticky) {
    const bool low = !(m >> 127);
    return roundedFrom(negative, exponent - low + kBias, low ? m << 1 : m, sticky);
}

// The sum of two finite non-zero numbers.
HOT SoftExtended addUnpacked(Unpacked x, Unpacked y) {
    // x the one of the larger exponent; of the same exponent, the order
    // matters only to a difference, which takes care of it.
    if (y.exponent > x.exponent) std::swap(x, y);
    // Both with a bit of headroom: m x 2^(exponent - 126). Shifted by less
    // than 64, the smaller one loses none of its bits.
    const Wide mx = Wide(x.significand) << 63;
    const int distance = x.exponent - y.exponent;
    Wide my;
    bool sticky = false;
    if (distance < 64) [[likely]] {
        my = Wide((y.significand >> 1) >> distance) << 64 | uint64_t(y.significand << (63 - distance));
    } else if (distance < 128) {
        my = Wide(y.significand) << 63;
        sticky = (my << (128 - distance)) != 0;
        my >>= distance;
    } else {
        sticky = true;
        my = 0;
    }
    if (x.negative == y.negative) return roundedFromTop(x.negative, x.exponent + 1, mx + my, sticky);
    if (my > mx) [[unlikely]]  // the same exponent, y the larger: exact
        return rounded(y.negative, x.exponent + 1, my - mx, false);
    // What was cut from the smaller one makes the difference a little less.
    const Wide difference = mx - my - (sticky ? 1 : 0);
    if (difference == 0 && !sticky) return zero(false);
    return rounded(x.negative, x.exponent + 1, difference, sticky);
}

COLD SoftExtended addOthers(SoftExtended a, SoftExtended b, bool negateB) {
    if (eitherUnsupported(a, b)) return defaultNan();
    if (isNan(a) || isNan(b)) return propagatedNan(a, b);
    const bool signA = isNegative(a), signB = isNegative(b) != negateB;
    if (isInfinite(a) || isInfinite(b)) {
        if (isInfinite(a) && isInfinite(b) && signA != signB) return defaultNan();
        return infinity(isInfinite(a) ? signA : signB);
    }
    if (isZero(a) && isZero(b)) return zero(signA && signB);
    // A sum with zero is the other number, in its canonical form (a
    // pseudo-denormal becomes the normal number it stands for).
    if (isZero(b)) return rounded(signA, unpack(a).exponent + 1, Wide(unpack(a).significand) << 63, false);
    if (isZero(a)) return rounded(signB, unpack(b).exponent + 1, Wide(unpack(b).significand) << 63, false);
    Unpacked x = unpack(a), y = unpack(b);
    x.negative = signA;
    y.negative = signB;
    return addUnpacked(x, y);
}

HOT SoftExtended add(SoftExtended a, SoftExtended b, bool negateB) {
    if (!bothNormal(a, b)) [[unlikely]]
        return addOthers(a, b, negateB);
    Unpacked y = unpackNormal(b);
    y.negative = y.negative != negateB;
    return addUnpacked(unpackNormal(a), y);
}

HOT SoftExtended multiplyUnpacked(bool negative, const Unpacked& x, const Unpacked& y) {
    return roundedFromTop(negative, x.exponent + y.exponent + 1, Wide(x.significand) * y.significand, false);
}

// (high x 2^64 + low) / d, where d has its top bit set and high < d, so
// that the quotient fits in 64 bits, and the remainder. With d's
// reciprocal, as Moeller and Granlund divide by an invariant integer: two
// multiplications and a correction; the reciprocal of the last two
// divisors is kept, since a formula's divisors repeat over a loop.
struct KeptReciprocal {
    uint64_t divisor = 0, reciprocal = 0;
};
inline thread_local KeptReciprocal keptReciprocals[2];
inline thread_local int nextKept = 0;

COLD uint64_t newReciprocal(uint64_t d) {
    const uint64_t v = uint64_t(((Wide(~d) << 64) | ~uint64_t(0)) / d);  // (2^128 - 1) / d - 2^64
    keptReciprocals[nextKept] = KeptReciprocal{d, v};
    nextKept ^= 1;
    return v;
}

HOT uint64_t reciprocal(uint64_t d) {
    if (keptReciprocals[0].divisor == d) return keptReciprocals[0].reciprocal;
    if (keptReciprocals[1].divisor == d) return keptReciprocals[1].reciprocal;
    return newReciprocal(d);
}

HOT uint64_t divide(uint64_t high, uint64_t low, uint64_t d, uint64_t& remainder) {
    const uint64_t v = reciprocal(d);
    const Wide q = Wide(v) * high + (Wide(high + 1) << 64 | low);  // high + 1 < d: no carry out
    uint64_t q1 = uint64_t(q >> 64);
    const uint64_t q0 = uint64_t(q);
    uint64_t r = low - q1 * d;
    if (r > q0) {
        --q1;
        r += d;
    }
    if (r >= d) [[unlikely]] {
        ++q1;
        r -= d;
    }
    remainder = r;
    return q1;
}

COLD SoftExtended multiplyOthers(SoftExtended a, SoftExtended b) {
    const bool negative = isNegative(a) != isNegative(b);
    if (eitherUnsupported(a, b)) return defaultNan();
    if (isNan(a) || isNan(b)) return propagatedNan(a, b);
    if (isInfinite(a) || isInfinite(b)) return isZero(a) || isZero(b) ? defaultNan() : infinity(negative);
    if (isZero(a) || isZero(b)) return zero(negative);
    return multiplyUnpacked(negative, unpack(a), unpack(b));
}

HOT SoftExtended divideUnpacked(bool negative, const Unpacked& x, const Unpacked& y) {
    // 64 bits of the quotient in one division (of x.significand x 2^63, or
    // x 2^64 where the divisor is the larger), and below them what the
    // remainder says of the rest: above a half, a half, below it, nothing.
    const bool larger = x.significand >= y.significand;
    uint64_t remainder;
    const uint64_t quotient = larger ? divide(x.significand >> 1, x.significand << 63, y.significand, remainder)
                                     : divide(x.significand, 0, y.significand, remainder);
    const uint64_t other = y.significand - remainder;
    // The quotient's top bit is set.
    int biased = x.exponent - y.exponent - (larger ? 0 : 1) + kBias;
    if (biased < 1) [[unlikely]] {
        const uint64_t below = uint64_t(remainder >= other) << 63 | uint64_t(remainder != 0 && remainder != other);
        return roundedSubnormal(negative, biased, Wide(quotient) << 64 | below, false);
    }
    // A quotient of two significands never lies halfway between two
    // numbers: it rounds up exactly when the rest is above a half.
    uint64_t significand = quotient + (remainder > other);
    if (significand == 0) {
        significand = kIntegerBit;
        ++biased;
    }
    if (biased >= kMaxExponent) [[unlikely]]
        return infinity(negative);
    return SoftExtended::fromNormalBits(uint32_t((negative ? kSign : 0) + biased), significand);
}

COLD SoftExtended divideOthers(SoftExtended a, SoftExtended b) {
    const bool negative = isNegative(a) != isNegative(b);
    if (eitherUnsupported(a, b)) return defaultNan();
    if (isNan(a) || isNan(b)) return propagatedNan(a, b);
    if (isInfinite(a)) return isInfinite(b) ? defaultNan() : infinity(negative);
    if (isInfinite(b)) return zero(negative);
    if (isZero(b)) return isZero(a) ? defaultNan() : infinity(negative);
    if (isZero(a)) return zero(negative);
    return divideUnpacked(negative, unpack(a), unpack(b));
}

inline SoftExtended squareRoot(const Unpacked& x) {
    // n = significand x 2^s, with an even power of two left over: n lies
    // in [2^126, 2^128), its root r in [2^63, 2^64).
    const int power = x.exponent - 63, s = ((power - 64) % 2 == 0) ? 64 : 63;
    const Wide n = Wide(x.significand) << s;
    // A double's root to begin with, two Newton steps, then the last ulp.
    constexpr uint64_t kMost = ~uint64_t(0);
    const double guess = std::sqrt(double(n));
    uint64_t r = guess >= 18446744073709549568.0 ? kMost : guess > double(kIntegerBit) ? uint64_t(guess) : kIntegerBit;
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
    return SoftExtended::fromNormalBits(uint32_t(exponent + kBias), r);
}

// IEEE binary32 and binary64 fields.
template <typename Bits, int kFractionBits, int kExponentBits>
struct Narrow {
    static constexpr int kTotal = int(sizeof(Bits)) * 8;
    static constexpr Bits kFractionMask = (Bits(1) << kFractionBits) - 1;
    static constexpr int kMax = (1 << kExponentBits) - 1, kBias = kMax / 2;
    static uint16_t sign(Bits bits) { return (bits >> (kTotal - 1)) ? kSign : 0; }
    static int exponent(Bits bits) { return int((bits >> kFractionBits) & Bits(kMax)); }
    static uint64_t fraction(Bits bits) { return uint64_t(bits & kFractionMask) << (63 - kFractionBits); }
};

// An infinity, a NaN, a zero or a subnormal of the narrow format.
template <typename Format, typename Bits>
COLD SoftExtended widenOthers(Bits bits) {
    const uint16_t sign = Format::sign(bits);
    const uint64_t fraction = Format::fraction(bits);
    if (Format::exponent(bits) == Format::kMax) {
        if (fraction == 0) return SoftExtended::fromBits(sign | kMaxExponent, kIntegerBit);
        return SoftExtended::fromBits(sign | kMaxExponent, kIntegerBit | kQuietBit | fraction);
    }
    if (fraction == 0) return SoftExtended::fromBits(sign, 0);
    // A subnormal of the narrow format is a normal extended number.
    const int shift = __builtin_clzll(fraction);
    return SoftExtended::fromBits(uint16_t(sign | (1 - Format::kBias + kBias - shift)), fraction << shift);
}

template <typename Bits, int kFractionBits, int kExponentBits>
HOT SoftExtended widen(Bits bits) {
    using Format = Narrow<Bits, kFractionBits, kExponentBits>;
    const int exponent = Format::exponent(bits);
    if (unsigned(exponent - 1) >= unsigned(Format::kMax - 1)) [[unlikely]]  // 0 or the largest
        return widenOthers<Format>(bits);
    // The fraction moved to the top, where the integer bit covers the
    // exponent's last bit and the rest falls off.
    return SoftExtended::fromNormalBits(uint32_t(Format::sign(bits) + (exponent - Format::kBias + kBias)),
                                        kIntegerBit | uint64_t(bits) << (63 - kFractionBits));
}

// To 24 bits, to nearest with ties to even, onto the single's subnormal
// grid below its normal range, an infinity above it.
HOT uint32_t narrowFinite(SoftExtended value) {
    const Unpacked x = unpack(value);
    uint32_t bits = x.negative ? 0x80000000u : 0u;
    int biased = x.exponent + 127;
    const int cut = 40 + (biased < 1 ? 1 - biased : 0);  // bits of the significand below the result
    uint64_t kept = 0, rest = 0;
    bool sticky = false;
    if (cut < 64) {
        kept = x.significand >> cut;
        rest = x.significand << (64 - cut);
    } else {
        rest = cut == 64 ? x.significand : 0;
        sticky = cut > 64;
    }
    sticky = sticky || (rest & (kHalf - 1)) != 0;
    if ((rest & kHalf) && (sticky || (kept & 1))) ++kept;
    if (biased < 1) return bits | uint32_t(kept);  // a subnormal, or the least normal number where it rounded up
    if (kept == (uint64_t(1) << 24)) {
        kept >>= 1;
        ++biased;
    }
    return bits | (biased >= 255 ? 0x7F800000u : uint32_t(biased) << 23 | (uint32_t(kept) & 0x7FFFFFu));
}

COLD uint32_t narrowOthers(SoftExtended x) {
    if (field(x) == 0 && x.settledSignificand() != 0) return narrowFinite(x);
    const uint32_t sign = isNegative(x) ? 0x80000000u : 0u;
    if (isUnsupported(x)) return 0xFFC00000u;  // the default NaN
    if (isNan(x))  // the sign and the upper 23 bits of the fraction, made quiet
        return sign | 0x7F800000u | 0x400000u | uint32_t((x.settledSignificand() >> 40) & 0x7FFFFFu);
    if (isInfinite(x)) return sign | 0x7F800000u;
    return sign;  // a zero
}

HOT uint32_t narrow(SoftExtended x) {
    // Inside the single's normal range, to 24 bits.
    const int biased = field(x) - kBias + 127;
    if (!(uint32_t(biased - 1) < 253 && x.isNormal())) [[unlikely]]
        return isNormal(x) ? narrowFinite(x) : narrowOthers(x);
    const uint64_t significand = x.settledSignificand(), rest = significand << 24;
    uint32_t kept = uint32_t(significand >> 40);  // with the integer bit
    if (rest > kHalf || (rest == kHalf && (kept & 1))) ++kept;
    // A carry out of the 24 bits is the next exponent's least significand.
    return (isNegative(x) ? 0x80000000u : 0u) + (uint32_t(biased) << 23) + kept - (uint32_t(1) << 23);
}

// Orders two numbers that are not NaNs: -1, 0 or 1 (a pseudo-denormal by
// the value it stands for).
HOT int compare(SoftExtended a, SoftExtended b) {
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

// Unordered with a NaN or an encoding that is no number.
HOT bool ordered(SoftExtended a, SoftExtended b) {
    return bothNormal(a, b) || (!isNan(a) && !isNan(b) && !eitherUnsupported(a, b));
}

HOT SoftExtended multiply(SoftExtended a, SoftExtended b) {
    if (!bothNormal(a, b)) [[unlikely]]
        return multiplyOthers(a, b);
    return multiplyUnpacked(isNegative(a) != isNegative(b), unpackNormal(a), unpackNormal(b));
}

HOT SoftExtended quotient(SoftExtended a, SoftExtended b) {
    if (!bothNormal(a, b)) [[unlikely]]
        return divideOthers(a, b);
    return divideUnpacked(isNegative(a) != isNegative(b), unpackNormal(a), unpackNormal(b));
}

}  // namespace soft_extended

// The two singles of a pending operation, in the order they were given.
COLD SoftExtended SoftExtended::settle(SoftExtended pending) {
    using namespace soft_extended;
    const SoftExtended a = widen<uint32_t, 23, 8>(uint32_t(pending.significand_));
    const SoftExtended b = widen<uint32_t, 23, 8>(uint32_t(pending.significand_ >> 32));
    switch (Kind(pending.word_ - kPending)) {
    case kSum: return add(a, b, false);
    case kDifference: return add(a, b, true);
    case kProduct: return multiply(a, b);
    default: return quotient(a, b);
    }
}

// The pending operation on singles, in IEEE single precision, rounded to
// nearest (the program never sets another rounding, and builds with
// floating-point contraction off).
static_assert(std::numeric_limits<float>::is_iec559 && std::numeric_limits<float>::round_style == std::round_to_nearest,
              "a pending operation on singles needs IEEE singles rounded to nearest");
HOT float SoftExtended::pendingSingle() const {
    float a, b;
    const uint32_t bitsA = uint32_t(significand_), bitsB = uint32_t(significand_ >> 32);
    std::memcpy(&a, &bitsA, sizeof a);
    std::memcpy(&b, &bitsB, sizeof b);
    switch (Kind(word_ - kPending)) {
    case kSum: return a + b;
    case kDifference: return a - b;
    case kProduct: return a * b;
    default: return a / b;
    }
}

HOT SoftExtended::SoftExtended(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    *this = soft_extended::widen<uint32_t, 23, 8>(bits);
    // A normal single, told by the test that widening makes, so that the
    // compiler knows the answer wherever widening did.
    if (unsigned(((bits >> 23) & 0xFF) - 1) < 254) word_ += kSingle;
}

HOT SoftExtended::SoftExtended(double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    *this = soft_extended::widen<uint64_t, 52, 11>(bits);
}

HOT SoftExtended::operator float() const {
    if (word_ >= kPending) return pendingSingle();
    const uint32_t bits = soft_extended::narrow(*this);
    float single;
    std::memcpy(&single, &bits, sizeof single);
    return single;
}

HOT SoftExtended operator+(SoftExtended a, SoftExtended b) {
    if (SoftExtended::bothSingles(a, b)) return SoftExtended::pending(SoftExtended::kSum, a, b);
    return SoftExtended::computed(soft_extended::add(a.settled(), b.settled(), false));
}
HOT SoftExtended operator-(SoftExtended a, SoftExtended b) {
    if (SoftExtended::bothSingles(a, b)) return SoftExtended::pending(SoftExtended::kDifference, a, b);
    return SoftExtended::computed(soft_extended::add(a.settled(), b.settled(), true));
}
HOT SoftExtended operator*(SoftExtended a, SoftExtended b) {
    if (SoftExtended::bothSingles(a, b)) return SoftExtended::pending(SoftExtended::kProduct, a, b);
    return SoftExtended::computed(soft_extended::multiply(a.settled(), b.settled()));
}
HOT SoftExtended operator/(SoftExtended a, SoftExtended b) {
    if (SoftExtended::bothSingles(a, b)) return SoftExtended::pending(SoftExtended::kQuotient, a, b);
    return SoftExtended::computed(soft_extended::quotient(a.settled(), b.settled()));
}

inline SoftExtended sqrt(SoftExtended a) {
    using namespace soft_extended;
    a = a.settled();
    if (isNormal(a) && !isNegative(a)) [[likely]]
        return squareRoot(unpackNormal(a));
    if (isUnsupported(a)) return defaultNan();
    if (isNan(a)) return propagatedNan(a, a);
    if (isZero(a)) return a;
    if (isNegative(a)) return defaultNan();
    if (isInfinite(a)) return a;
    return squareRoot(unpack(a));
}

HOT SoftExtended fabs(SoftExtended a) { return a.withoutSign(); }

// Ordered comparisons: false when either side is a NaN.
HOT bool operator>(SoftExtended a, SoftExtended b) {
    a = a.settled(), b = b.settled();
    return soft_extended::ordered(a, b) && soft_extended::compare(a, b) > 0;
}
HOT bool operator>=(SoftExtended a, SoftExtended b) {
    a = a.settled(), b = b.settled();
    return soft_extended::ordered(a, b) && soft_extended::compare(a, b) >= 0;
}
HOT bool operator<(SoftExtended a, SoftExtended b) { return b > a; }
HOT bool operator<=(SoftExtended a, SoftExtended b) { return b >= a; }

#undef HOT
#undef COLD

}  // namespace check
