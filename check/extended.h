// Extended: the 80-bit extended format in which the check's formulas are
// evaluated (64-bit significand, round to nearest with ties to even, no
// traps). Where long double is that format (the x87 of x86 and x86-64,
// with GCC, Clang and MinGW) it is long double; elsewhere, or when the
// build asks for it (DISSABBIATORE_PORTABLE_EXTENDED), it is SoftExtended,
// which gives the same bits.
#pragma once

#include <cmath>
#include <limits>

#if DISSABBIATORE_PORTABLE_EXTENDED
#include "check/soft_extended.h"
#endif

namespace check {

#if DISSABBIATORE_PORTABLE_EXTENDED
using Extended = SoftExtended;
#else
static_assert(std::numeric_limits<long double>::digits == 64,
              "long double is not the x87 extended format here: build with DISSABBIATORE_PORTABLE_EXTENDED=ON");
using Extended = long double;
using std::fabs;
using std::sqrt;
#endif

}  // namespace check
