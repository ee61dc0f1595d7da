#include "runtime/numeric.h"

#include <cmath>

namespace rays {

namespace {
// Past 2^63 an extended value has no fraction left, so its sine and cosine
// mean nothing. Written as a double, which holds it exactly: no long double
// literal can be read the same way on every processor.
constexpr double TrigLimit = 0x1p63;

void checkTrigArgument(Real angle, const std::source_location& where) {
    if (!(absolute(angle) < TrigLimit)) raiseError(ErrorNumber::IllegalFunctionCall, where);
}
}  // namespace

Real sine(Real angle, std::source_location where) {
    checkTrigArgument(angle, where);
    return sinl(angle);
}

Real cosine(Real angle, std::source_location where) {
    checkTrigArgument(angle, where);
    return cosl(angle);
}

Real arcTangent(Real value, std::source_location where) {
    if (value != value) raiseError(ErrorNumber::IllegalFunctionCall, where);
    return atanl(value);
}

Real squareRoot(Real value, std::source_location where) {
    if (!(value >= 0)) raiseError(ErrorNumber::IllegalFunctionCall, where);
    return sqrtl(value);
}

std::int16_t toInteger16(Real value, std::source_location where) {
    if (!(value >= -32768.5 && value < 32767.5)) raiseError(ErrorNumber::Overflow, where);
    return static_cast<std::int16_t>(nearestInteger(value));
}

}  // namespace rays
