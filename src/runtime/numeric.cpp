#include "runtime/numeric.h"

#include <cmath>

namespace rays {

namespace {
constexpr Real TrigLimit = 9223372036854775808.0L;  // 2^63

void checkTrigArgument(Real angle, const std::source_location& where) {
    if (!(std::fabs(angle) < TrigLimit)) raiseError(ErrorNumber::IllegalFunctionCall, where);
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
    // Round to nearest, ties to even: the current rounding mode, which the
    // program never changes.
    if (!(value >= -32768.5L && value < 32767.5L)) raiseError(ErrorNumber::Overflow, where);
    return static_cast<std::int16_t>(lrintl(value));
}

}  // namespace rays
