// The x87 extended format without an x87: a 64-bit significand, rounding to
// nearest with ties to even, the extended exponent range with its
// subnormals, and NaNs as the x87 makes and passes them on (and, as the
// x87, any encoding that is no number taken as an invalid operand). Each
// operation is computed exactly on 64-bit significands and rounded once at
// 64 bits; the value is kept in the x87's own 80-bit layout, so that it can
// be compared bit for bit with a native long double.
#pragma once

#include <cstdint>

namespace check {

class SoftExtended {
public:
    // Widening is exact.
    SoftExtended(float value);   // NOLINT: as implicit as the native widening
    SoftExtended(double value);  // NOLINT
    // To the nearest single, ties to even; too large a value is an infinity.
    explicit operator float() const;

    friend SoftExtended operator+(const SoftExtended& a, const SoftExtended& b);
    friend SoftExtended operator-(const SoftExtended& a, const SoftExtended& b);
    friend SoftExtended operator*(const SoftExtended& a, const SoftExtended& b);
    friend SoftExtended operator/(const SoftExtended& a, const SoftExtended& b);
    friend SoftExtended sqrt(const SoftExtended& a);
    friend SoftExtended fabs(const SoftExtended& a);
    // Ordered comparisons: false when either side is a NaN.
    friend bool operator>(const SoftExtended& a, const SoftExtended& b);
    friend bool operator>=(const SoftExtended& a, const SoftExtended& b);
    friend bool operator<(const SoftExtended& a, const SoftExtended& b) { return b > a; }
    friend bool operator<=(const SoftExtended& a, const SoftExtended& b) { return b >= a; }

    // The 80 bits as the x87 keeps them: sign and biased exponent (16 bits),
    // and the significand with its explicit integer bit.
    static SoftExtended fromBits(uint16_t signAndExponent, uint64_t significand);
    uint16_t signAndExponent() const { return signAndExponent_; }
    uint64_t significand() const { return significand_; }

private:
    SoftExtended() = default;

    uint16_t signAndExponent_ = 0;
    uint64_t significand_ = 0;
};

}  // namespace check
