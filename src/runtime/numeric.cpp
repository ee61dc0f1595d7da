#include "runtime/numeric.h"

#include <cmath>

namespace rays {

namespace {

// Past 2^63 an extended value has no fraction left, so its sine and cosine
// mean nothing. Written as a double, which holds it exactly: no long double
// literal can be read the same way on every processor.
constexpr double TrigLimit = 0x1p63;

void checkTrigArgument(const Real& angle, const SourcePlace& where) {
    if (!(absolute(angle) < TrigLimit)) raiseError(ErrorNumber::IllegalFunctionCall, where);
}

#if RAYS_PORTABLE_NUMERICS
Real sineOf(const Real& angle) { return soft::sin(angle); }
Real cosineOf(const Real& angle) { return soft::cos(angle); }
Real arcTangentOf(const Real& value) { return soft::atan(value); }
Real squareRootOf(const Real& value) { return soft::sqrt(value); }
#else
Real sineOf(Real angle) { return sinl(angle); }
Real cosineOf(Real angle) { return cosl(angle); }
Real arcTangentOf(Real value) { return atanl(value); }
Real squareRootOf(Real value) { return sqrtl(value); }
#endif

}  // namespace

Real sine(const Real& angle, SourcePlace where) {
    checkTrigArgument(angle, where);
    return sineOf(angle);
}

Real cosine(const Real& angle, SourcePlace where) {
    checkTrigArgument(angle, where);
    return cosineOf(angle);
}

Real arcTangent(const Real& value, SourcePlace where) {
    if (value != value) raiseError(ErrorNumber::IllegalFunctionCall, where);
    return arcTangentOf(value);
}

Real squareRoot(const Real& value, SourcePlace where) {
    if (!(value >= 0)) raiseError(ErrorNumber::IllegalFunctionCall, where);
    return squareRootOf(value);
}

std::int16_t toInteger16(const Real& value, SourcePlace where) {
    if (!(value >= -32768.5 && value < 32767.5)) raiseError(ErrorNumber::Overflow, where);
    return static_cast<std::int16_t>(nearestInteger(value));
}

}  // namespace rays
