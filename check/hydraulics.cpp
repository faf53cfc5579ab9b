/*
 * Evaluates the formulas of the check as stateless functions: arguments are widened to Extended,
 * the whole expression is computed there, and the result is rounded to float once on return. The
 * drag iteration chains settlingVelocity, reynoldsNumber and dragFromReynolds, feeding CDP back as
 * CD until dragStillChanging is false.
 */
#include "check/hydraulics.h"

#include <cmath>

#include "check/extended.h"

namespace check {

namespace {

// Constants at their stored precision.
constexpr double kThousandth = 0.001;
constexpr float kTolerance = 0.005f;
constexpr float kStep = 0.005f;
constexpr float kTurbulentDrag = 0.4f;
constexpr double kFour = 4.0;
constexpr double kThousand = 1000.0;
constexpr float kWaterWeight = 9.81f;
constexpr float kThreeThousand = 3000.0f;
constexpr float kTurbulentFrom = 1000.0f;
constexpr float kLaminarBelow = 1.0f;
constexpr float kTransitionFactor = 18.5f;
constexpr double kTransitionExponent = 0.6;
constexpr double kLaminarFactor = 24.0;
constexpr float kHeightFactor = 2.3f;
constexpr float kHeightOffset = 5.7f;
constexpr float kTwoSingle = 2.0f;
constexpr double kTwoDouble = 2.0;

// Widening is exact, so each constant keeps the rounding of its declared type; switching one
// between float and double can change result bits.
Extended x(float value) { return Extended(value); }
Extended x(double value) { return Extended(value); }

// (0.001 x Q) / A, unrounded. Inlined, as the compiler does not choose to
// where each operation is a function of its own.
[[gnu::always_inline]] inline Extended unroundedSectionVelocity(float inflow, float area) {
    return (x(kThousandth) * x(inflow)) / x(area);
}

}  // namespace

float sectionVelocity(float inflow, float area) { return float(unroundedSectionVelocity(inflow, area)); }

// A still zero with a positive Q gives infinity, which starts the section loop; 0/0 is NaN and
// compares false.
bool sectionTooFast(float inflow, float area, float velocity) {
    return unroundedSectionVelocity(inflow, area) > x(velocity);
}

float usefulArea(float height, float width) { return float(x(height) * x(width)); }

float settlingVelocity(float diameter, float specificWeight, float dragCoefficient) {
    Extended numerator =
        ((((x(kFour) * x(specificWeight)) * x(kThousand)) - x(kWaterWeight)) * x(diameter)) * x(kThousandth);
    return float(sqrt(numerator / (x(dragCoefficient) * x(kThreeThousand))));
}

float reynoldsNumber(float diameter, float settling) { return float((x(diameter) * x(settling)) * x(kThousand)); }

// The bands meet without overlap: RE = 1 takes the power law, RE = 1000 the constant. RE =
// 88.86368 gives 1.25296.
float dragFromReynolds(float reynolds) {
    float drag = 0;
    if (reynolds >= kTurbulentFrom) drag = kTurbulentDrag;
    if (kLaminarBelow <= reynolds && reynolds < kTurbulentFrom)
        drag = float(x(kTransitionFactor) / x(std::pow(double(reynolds), kTransitionExponent)));
    // Written as "not at least 1" so that an unordered RE lands here too: a
    // NaN RE gives a NaN CDP.
    if (!(reynolds >= kLaminarBelow)) drag = float(x(kLaminarFactor) / x(reynolds));
    return drag;
}

// A NaN difference compares false, so the iteration then stops as settled.
bool dragStillChanging(float dragCoefficient, float nextDragCoefficient) {
    return fabs(x(dragCoefficient) - x(nextDragCoefficient)) > x(kTolerance);
}

// Zero or negative when the second term reaches W. With H = 0.7 and u = 0.3 it is 0.3 / 7.31.
float movingSettlingVelocity(float settling, float velocity, float height) {
    return float(x(settling) - (x(velocity) / ((x(height) * x(kHeightFactor)) + x(kHeightOffset))));
}

float firstLength(float velocity, float height, float movingSettling) {
    return float((x(velocity) * x(height)) / x(movingSettling));
}

float settlingTime(float height, float movingSettling) { return float(x(height) / x(movingSettling)); }

float travelTime(float length, float inflow, float area) {
    return float(x(length) / unroundedSectionVelocity(inflow, area));
}

// Above 131072 floats lie at least 1/64 apart, so the step rounds away and L returns unchanged,
// which reduceLength relies on to stop.
float shortenedLength(float length) { return float(x(length) - x(kStep)); }

float totalLength(float height, float length) {
    return float(((x(height) * x(kTwoSingle)) / x(kTwoDouble)) + x(length));
}

int16_t roundToInt16(float value) {
    // NaN and infinities give INT16_MIN, as do values out of range.
    if (!std::isfinite(value)) return INT16_MIN;
    float nearest = std::nearbyint(value);
    // Tested after rounding: 32767.4 passes, 32767.5 becomes 32768 and does not.
    if (nearest < -32768.0f || nearest > 32767.0f) return INT16_MIN;
    return int16_t(nearest);
}

}  // namespace check
