#include "runtime/soft_extended.h"

namespace rays::soft {

namespace {

namespace mp = boost::multiprecision;

// Where the functions are worked out: far enough past 64 bits that rounding
// back to 64 meets a result already right to twice as many bits.
using Evaluation = mp::number<mp::cpp_bin_float<128, mp::digit_base_2>, mp::et_off>;

// Where the angle is brought down to within pi/4 of 0. An angle below 2^63
// holds up to 62 bits of whole quarter turns, and one next to a multiple of
// pi/2 cancels some 64 bits more, so the reduction needs about 128 bits
// beyond the 128 the function is worked out in. Boost reduces in the
// precision of the argument itself, which next to a multiple of pi/2 leaves
// the last of the 64 bits wrong for about one such angle in six, and as
// often for angles near 2^63.
using Reduction = mp::number<mp::cpp_bin_float<256, mp::digit_base_2>, mp::et_off>;

const Reduction& halfPi() {
    static const Reduction value{
        "1.57079632679489661923132169163975144209858469968755291048747229615390820314310449931"
        "40174126710585339"};
    return value;
}

// Only to count the quarter turns, where a division would cost more.
const Reduction& twoOverPi() {
    static const Reduction value{Reduction{1} / halfPi()};
    return value;
}

const Extended Half{0.5};
// Below pi/4 there is nothing to reduce.
const Boost64 NoReductionBelow{0.78125};

// angle = quadrant x pi/2 + remainder.
struct Reduced {
    Evaluation remainder;
    unsigned quadrant;
};

Reduced reduce(const Boost64& angle) {
    if (abs(angle) < NoReductionBelow) return {Evaluation{angle}, 0};
    const Reduction x{angle};
    // Either whole number next to x / (pi/2) will do (the remainder is then
    // within pi/4 of 0, or a hair beyond), so neither the product's rounding
    // nor how Boost rounds a half matters here.
    const Reduction turns = round(x * twoOverPi());
    const Reduction remainder = x - turns * halfPi();
    const auto quarterTurns = static_cast<std::int64_t>(turns);  // below 2^62
    return {Evaluation{remainder}, static_cast<unsigned>(quarterTurns & 3)};
}

Extended rounded(const Evaluation& value) { return Extended{Boost64{value}}; }

}  // namespace

Extended sin(const Extended& angle) {
    const Reduced a = reduce(angle.boost());
    switch (a.quadrant) {
        case 0: return rounded(sin(a.remainder));
        case 1: return rounded(cos(a.remainder));
        case 2: return -rounded(sin(a.remainder));
        default: return -rounded(cos(a.remainder));
    }
}

Extended cos(const Extended& angle) {
    const Reduced a = reduce(angle.boost());
    switch (a.quadrant) {
        case 0: return rounded(cos(a.remainder));
        case 1: return -rounded(sin(a.remainder));
        case 2: return -rounded(cos(a.remainder));
        default: return rounded(sin(a.remainder));
    }
}

Extended atan(const Extended& value) { return rounded(atan(Evaluation{value.boost()})); }

Extended sqrt(const Extended& value) { return Extended{sqrt(value.boost())}; }

std::int64_t nearestInt64(const Extended& value) {
    const Extended below{floor(value.boost())};
    const Extended fraction = value - below;  // exact
    auto whole = static_cast<std::int64_t>(below.boost());
    if (fraction > Half || (fraction == Half && (whole & 1) != 0)) ++whole;
    return whole;
}

}  // namespace rays::soft
