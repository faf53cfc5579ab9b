#include "check/soft_extended.h"

#include <gmp.h>
#include <mpfr.h>

#include <cstring>

namespace check {

static_assert(GMP_NUMB_BITS == 64 && GMP_NAIL_BITS == 0, "one 64-bit limb holds a significand");

namespace {

constexpr int kPrecision = 64;
constexpr int kBias = 16383;
constexpr uint16_t kSign = 0x8000;
constexpr uint16_t kMaxExponent = 0x7FFF;
constexpr uint64_t kIntegerBit = uint64_t(1) << 63;
constexpr uint64_t kQuietBit = uint64_t(1) << 62;
// MPFR writes a value as 0.significand x 2^e. The x87's normal numbers have
// e from -16381 up to 16384; its subnormals reach down to 2^-16445, whose e
// is -16444.
constexpr mpfr_exp_t kLeastNormalExponent = 1 - kBias + 1;
constexpr mpfr_exp_t kLeastExponent = kLeastNormalExponent - kPrecision + 1;
constexpr mpfr_exp_t kGreatestExponent = kBias + 1;

bool isNan(const SoftExtended& x) {
    return (x.signAndExponent() & kMaxExponent) == kMaxExponent && (x.significand() << 1) != 0;
}

// The NaN that an invalid operation gives: negative, quiet, no payload.
SoftExtended defaultNan() { return SoftExtended::fromBits(kSign | kMaxExponent, kIntegerBit | kQuietBit); }

// The NaN that an operation with a NaN operand gives, as the x87 chooses
// it: the one NaN operand, or of two the one with the larger significand,
// the positive one when their significands are the same; made quiet.
SoftExtended propagatedNan(const SoftExtended& a, const SoftExtended& b) {
    const SoftExtended* chosen = &a;
    if (!isNan(a)) {
        chosen = &b;
    } else if (isNan(b)) {
        uint64_t sa = a.significand() | kQuietBit, sb = b.significand() | kQuietBit;
        if (sb > sa || (sb == sa && !(b.signAndExponent() & kSign))) chosen = &b;
    }
    return SoftExtended::fromBits(chosen->signAndExponent(), chosen->significand() | kQuietBit);
}

// An MPFR number of 64 bits whose significand lives in `limb`.
class Number {
public:
    Number() { mpfr_custom_init_set(value_, MPFR_ZERO_KIND, 0, kPrecision, &limb_); }
    explicit Number(const SoftExtended& x) {
        const bool negative = x.signAndExponent() & kSign;
        const int exponent = x.signAndExponent() & kMaxExponent;
        uint64_t significand = x.significand();
        int kind = MPFR_REGULAR_KIND;
        mpfr_exp_t e = 0;
        if (exponent == kMaxExponent) {
            kind = MPFR_INF_KIND;  // NaNs never get here
        } else if (significand == 0) {
            kind = MPFR_ZERO_KIND;
        } else {
            // value = significand x 2^(exponent - bias - 63), subnormals
            // (exponent 0) as if their exponent were 1
            e = mpfr_exp_t(exponent == 0 ? 1 : exponent) - kBias + 1;
            int shift = __builtin_clzll(significand);
            significand <<= shift;
            e -= shift;
        }
        limb_ = significand;
        mpfr_custom_init_set(value_, negative ? -kind : kind, e, kPrecision, &limb_);
    }
    Number(const Number&) = delete;
    Number& operator=(const Number&) = delete;

    mpfr_ptr get() { return value_; }
    mpfr_srcptr get() const { return value_; }

    // The result of an operation whose ternary value is `ternary`, rounded
    // once more into the subnormal range where it lies there, in the x87's
    // layout; a NaN is the default NaN.
    SoftExtended result(int ternary) {
        mpfr_subnormalize(value_, ternary, MPFR_RNDN);
        const int kind = mpfr_custom_get_kind(value_);
        const uint16_t sign = kind < 0 ? kSign : 0;
        switch (kind < 0 ? -kind : kind) {
        case MPFR_NAN_KIND: return defaultNan();
        case MPFR_INF_KIND: return SoftExtended::fromBits(sign | kMaxExponent, kIntegerBit);
        case MPFR_ZERO_KIND: return SoftExtended::fromBits(sign, 0);
        default: break;
        }
        const mpfr_exp_t e = mpfr_custom_get_exp(value_);
        if (e >= kLeastNormalExponent) return SoftExtended::fromBits(uint16_t(sign | (e + kBias - 1)), limb_);
        return SoftExtended::fromBits(sign, limb_ >> (kLeastNormalExponent - e));
    }

private:
    mp_limb_t limb_ = 0;
    mpfr_t value_;
};

// Results in the x87's exponent range. MPFR keeps the range per thread, and
// nothing else in the program uses MPFR: it is set once in each thread.
void useExtendedRange() {
    static thread_local bool set = false;
    if (set) return;
    mpfr_set_emin(kLeastExponent);
    mpfr_set_emax(kGreatestExponent);
    set = true;
}

using Operation = int (*)(mpfr_ptr, mpfr_srcptr, mpfr_srcptr, mpfr_rnd_t);

SoftExtended apply(Operation operation, const SoftExtended& a, const SoftExtended& b) {
    if (isNan(a) || isNan(b)) return propagatedNan(a, b);
    useExtendedRange();
    Number x(a), y(b), r;
    return r.result(operation(r.get(), x.get(), y.get(), MPFR_RNDN));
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

SoftExtended::operator float() const {
    float single;
    if (isNan(*this)) {  // the sign and the upper 23 bits of the fraction
        uint32_t bits =
            (signAndExponent_ & kSign ? 0x80000000u : 0u) | 0x7F800000u | uint32_t((significand_ >> 40) & 0x7FFFFFu);
        std::memcpy(&single, &bits, sizeof single);
        return single;
    }
    useExtendedRange();
    Number x(*this);
    return mpfr_get_flt(x.get(), MPFR_RNDN);
}

SoftExtended operator+(const SoftExtended& a, const SoftExtended& b) { return apply(mpfr_add, a, b); }
SoftExtended operator-(const SoftExtended& a, const SoftExtended& b) { return apply(mpfr_sub, a, b); }
SoftExtended operator*(const SoftExtended& a, const SoftExtended& b) { return apply(mpfr_mul, a, b); }
SoftExtended operator/(const SoftExtended& a, const SoftExtended& b) { return apply(mpfr_div, a, b); }

SoftExtended sqrt(const SoftExtended& a) {
    if (isNan(a)) return propagatedNan(a, a);
    useExtendedRange();
    Number x(a), r;
    return r.result(mpfr_sqrt(r.get(), x.get(), MPFR_RNDN));
}

SoftExtended fabs(const SoftExtended& a) {
    return SoftExtended::fromBits(uint16_t(a.signAndExponent() & ~kSign), a.significand());
}

bool operator>(const SoftExtended& a, const SoftExtended& b) {
    if (isNan(a) || isNan(b)) return false;
    useExtendedRange();
    Number x(a), y(b);
    return mpfr_greater_p(x.get(), y.get()) != 0;
}

bool operator>=(const SoftExtended& a, const SoftExtended& b) {
    if (isNan(a) || isNan(b)) return false;
    useExtendedRange();
    Number x(a), y(b);
    return mpfr_greaterequal_p(x.get(), y.get()) != 0;
}

}  // namespace check
