// The formulas of the grit chamber check, in the extended format: every
// operand widened exactly, each result rounded to single only where it is
// stored. The constants are singles or doubles, as the method fixes them.
#pragma once

#include <cstdint>

namespace check {

// Q/A = (0.001 x Q) / A, in m/s, stored.
float sectionVelocity(float inflow, float area);
// True when (0.001 x Q) / A, unrounded, exceeds u.
bool sectionTooFast(float inflow, float area, float velocity);
// A = H x B.
float usefulArea(float height, float width);
// W = sqrt(((4 GS 1000 - 9.81) D 0.001) / (CD 3000)), in m/s.
float settlingVelocity(float diameter, float specificWeight, float dragCoefficient);
// RE = (D W) 1000.
float reynoldsNumber(float diameter, float settling);
// CDP from RE: 0.4 from 1000 on, 18.5 / RE^0.6 from 1, 24 / RE below.
float dragFromReynolds(float reynolds);
// True when |CD - CDP| exceeds the tolerance 0.005.
bool dragStillChanging(float dragCoefficient, float nextDragCoefficient);
// V = W - u / (2.3 H + 5.7).
float movingSettlingVelocity(float settling, float velocity, float height);
// L = (u H) / V.
float firstLength(float velocity, float height, float movingSettling);
// T = H / V.
float settlingTime(float height, float movingSettling);
// T' = L / ((0.001 Q) / A).
float travelTime(float length, float inflow, float area);
// L - 0.005.
float shortenedLength(float length);
// Ltot = ((H 2) / 2) + L.
float totalLength(float height, float length);
// To the nearest integer, ties to even; -32768 outside -32768..32767 and
// for infinities and NaNs.
int16_t roundToInt16(float value);

}  // namespace check
