#pragma once

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <source_location>

#include "runtime/run_time_error.h"

namespace rays {

// Every stored value of the program is a single; every expression is worked
// out in extended precision (64-bit significand, round to nearest even) and
// rounded to single only when it is stored. The x87 long double of x86-64
// Linux is exactly that format; the build refuses any other.
using Real = long double;
static_assert(std::numeric_limits<Real>::digits == 64,
              "long double must be the x87 extended format with a 64-bit significand");

// Rounds an extended result to single precision for storing. A result beyond
// the single range, or the NaN of an invalid operation, is error 6.
inline float store(Real value, std::source_location where = std::source_location::current()) {
    const float stored = static_cast<float>(value);
    if (!(stored - stored == 0.0f)) raiseError(ErrorNumber::Overflow, where);
    return stored;
}

// Real division that reports a zero divisor instead of yielding an infinity:
// 0 / 0 is an invalid operation (error 6), anything else over 0 error 11.
inline Real quotient(Real dividend, Real divisor,
                     std::source_location where = std::source_location::current()) {
    if (divisor == 0) {
        raiseError(dividend == 0 || dividend != dividend ? ErrorNumber::Overflow
                                                        : ErrorNumber::DivisionByZero,
                   where);
    }
    return dividend / divisor;
}

// Sine, cosine and arctangent fail with error 5 when the argument is not a
// number or so large (2^63 and beyond) that no bit of its fraction is left.
Real sine(Real angle, std::source_location where = std::source_location::current());
Real cosine(Real angle, std::source_location where = std::source_location::current());
Real arcTangent(Real value, std::source_location where = std::source_location::current());
Real squareRoot(Real value, std::source_location where = std::source_location::current());

// A real converted to a 16-bit integer: nearest, ties to even; error 6 outside
// -32768..32767.
std::int16_t toInteger16(Real value, std::source_location where = std::source_location::current());

// |value|, exact.
inline Real absolute(Real value) { return std::fabs(value); }

// The nearest integer, ties to even, for a value the caller has already found
// to lie within the range of int.
inline int nearestInteger(Real value) {
    // lrintl rounds in the current mode, round-to-nearest-even, which the
    // program never changes; unlike nearbyintl it needs no save and restore
    // of the x87 environment, which would cost more than the rest of a plot.
    return static_cast<int>(lrintl(value));
}

}  // namespace rays
