#pragma once

#include <cfloat>
#include <cstdint>
#include <limits>
#include <string_view>

#include "runtime/run_time_error.h"

// The build says which arithmetic the program is made with (0: the x87's own,
// 1: the same format in software); every part of the program has to agree.
#ifndef RAYS_PORTABLE_NUMERICS
#error "RAYS_PORTABLE_NUMERICS must be defined to 0 or 1 by the build"
#endif

#if RAYS_PORTABLE_NUMERICS
#include "runtime/soft_extended.h"
#else
#include <cmath>
#endif

namespace rays {

// Every stored value of the program is a single; every expression is worked
// out in extended precision (64-bit significand, round to nearest even) and
// rounded to single only when it is stored. The x87 long double of x86
// Linux is exactly that format and the fast way to it; on other processors
// the same format is done in software, and gives the same values bit for bit.
#if RAYS_PORTABLE_NUMERICS
using Real = soft::Extended;
inline constexpr std::string_view numericPathName = "software extended arithmetic";
#else
using Real = long double;
static_assert(std::numeric_limits<Real>::digits == 64,
              "long double must be the x87 extended format with a 64-bit significand; "
              "configure with -DRAYS_PORTABLE_NUMERICS=ON");
inline constexpr std::string_view numericPathName = "x87 extended arithmetic";
#endif

// Sees every value the program stores, in order, once it is rounded; tests
// fingerprint a whole drawing with it. Unset in the program, where it costs
// one predicted branch per store.
using StoreHook = void (*)(float stored);
inline StoreHook storeHook = nullptr;

// Rounds an extended result to single precision for storing. A result beyond
// the single range, or the NaN of an invalid operation, is error 6.
inline float store(const Real& value, SourcePlace where = SourcePlace::current()) {
    const float stored = static_cast<float>(value);
    if (!(stored - stored == 0.0f)) raiseError(ErrorNumber::Overflow, where);
    if (storeHook) [[unlikely]]
        storeHook(stored);
    return stored;
}

// Real division that reports a zero divisor instead of yielding an infinity:
// 0 / 0 is an invalid operation (error 6), anything else over 0 error 11.
inline Real quotient(const Real& dividend, const Real& divisor,
                     SourcePlace where = SourcePlace::current()) {
    if (divisor == 0) {
        raiseError(dividend == 0 || dividend != dividend ? ErrorNumber::Overflow
                                                         : ErrorNumber::DivisionByZero,
                   where);
    }
    return dividend / divisor;
}

// Sine, cosine and arctangent fail with error 5 when the argument is not a
// number or so large (2^63 and beyond) that no bit of its fraction is left.
Real sine(const Real& angle, SourcePlace where = SourcePlace::current());
Real cosine(const Real& angle, SourcePlace where = SourcePlace::current());
Real arcTangent(const Real& value, SourcePlace where = SourcePlace::current());
Real squareRoot(const Real& value, SourcePlace where = SourcePlace::current());

// A real converted to a 16-bit integer: nearest, ties to even; error 6 outside
// -32768..32767.
std::int16_t toInteger16(const Real& value, SourcePlace where = SourcePlace::current());

// |value|, exact.
inline Real absolute(const Real& value) {
#if RAYS_PORTABLE_NUMERICS
    return abs(value);
#else
    return std::fabs(value);
#endif
}

// The nearest integer, ties to even, for a value the caller has already found
// to lie within the range of int.
inline int nearestInteger(const Real& value) {
#if RAYS_PORTABLE_NUMERICS
    return static_cast<int>(soft::nearestInt64(value));
#else
    // lrintl rounds in the current mode, round-to-nearest-even, which the
    // program never changes; unlike nearbyintl it needs no save and restore
    // of the x87 environment, which would cost more than the rest of a plot.
    return static_cast<int>(lrintl(value));
#endif
}

}  // namespace rays
