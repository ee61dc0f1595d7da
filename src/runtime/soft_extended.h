#pragma once

#include <bit>
#include <cstdint>
#include <limits>

#include <boost/multiprecision/cpp_bin_float.hpp>

namespace rays::soft {

// The x87 extended format in Boost: a 64-bit significand and the x87
// exponent range, every operation rounded to nearest, ties to even.
// Expression templates are off so that each operator rounds on its own, in
// the order the expression is written, as the x87 does. It has no
// subnormals; nothing the program works out comes anywhere near them.
using Boost64 = boost::multiprecision::number<
    boost::multiprecision::cpp_bin_float<64, boost::multiprecision::digit_base_2, void,
                                         std::int16_t, -16382, 16383>,
    boost::multiprecision::et_off>;

namespace detail {

// Boost rounds an addition of opposite signs (or a subtraction of like
// signs) wrongly when the two exponents lie exactly 65 apart and the larger
// operand's significand is odd: it turns the smaller operand into half a unit
// of the larger and then rounds that tie to even, where the exact difference
// lies short of the tie and rounds to the larger operand. Only a larger
// operand that is a power of two, whose lower neighbour is half as far, can
// move, and that case Boost gets right.
inline bool finiteNonZero(const Boost64& v) {
    using Backend = Boost64::backend_type;
    const auto e = v.backend().exponent();
    return e >= Backend::min_exponent && e <= Backend::max_exponent;
}

inline bool powerOfTwo(const Boost64& v) {
    return boost::multiprecision::backends::eval_lsb(v.backend().bits()) ==
           Boost64::backend_type::bit_count - 1;
}

inline Boost64 sum(const Boost64& a, const Boost64& b, bool subtract) {
    Boost64 result = subtract ? a - b : a + b;
    const bool oppositeSigns = (a.backend().sign() != b.backend().sign()) != subtract;
    if (oppositeSigns && finiteNonZero(a) && finiteNonZero(b)) {
        const int apart = a.backend().exponent() - b.backend().exponent();
        if (apart == 65 && !powerOfTwo(a)) result = a;
        if (apart == -65 && !powerOfTwo(b)) result = subtract ? Boost64{-b} : b;
    }
    return result;
}

// Boost reads a single or a double through frexp and ldexp, which costs
// more than the arithmetic done with it; a normal number goes straight into
// the significand and exponent instead (value = bits x 2^(exponent - 63)).
template <typename Bits, int FractionBits, int Bias, typename Binary>
inline Boost64 fromBinary(Binary value) {
    constexpr int ExponentBits = sizeof(Bits) * 8 - 1 - FractionBits;
    constexpr int Special = (1 << ExponentBits) - 1;  // infinities and NaNs
    const auto pattern = std::bit_cast<Bits>(value);
    const int biased = static_cast<int>(pattern >> FractionBits) & Special;
    if (biased == 0 || biased == Special) return Boost64{value};  // zeros and subnormals too
    const std::uint64_t fraction = pattern & ((Bits{1} << FractionBits) - 1);
    Boost64 result;
    auto& backend = result.backend();
    backend.bits() = (fraction | std::uint64_t{1} << FractionBits) << (63 - FractionBits);
    backend.exponent() = static_cast<Boost64::backend_type::exponent_type>(biased - Bias);
    backend.sign() = pattern >> (ExponentBits + FractionBits) != 0;
    return result;
}

inline Boost64 fromSingle(float value) { return fromBinary<std::uint32_t, 23, 127>(value); }
inline Boost64 fromDouble(double value) { return fromBinary<std::uint64_t, 52, 1023>(value); }

}  // namespace detail

// The extended real of the software path: Boost64 with Boost's one rounding
// fault mended, and only the operations the program uses: the four
// operations and comparisons, among themselves and with ints, singles and
// doubles (which it holds exactly), and explicit rounding to single or
// double. No long double goes in or out, since that means something else on
// every processor.
class Extended {
public:
    Extended() = default;
    Extended(int value) : value_(value) {}
    Extended(float value) : value_(detail::fromSingle(value)) {}
    Extended(double value) : value_(detail::fromDouble(value)) {}
    explicit Extended(const Boost64& value) : value_(value) {}

    // Rounded to nearest, ties to even.
    explicit operator float() const { return static_cast<float>(value_); }
    explicit operator double() const { return static_cast<double>(value_); }

    const Boost64& boost() const { return value_; }

    friend Extended operator+(const Extended& a, const Extended& b) {
        return Extended{detail::sum(a.value_, b.value_, false)};
    }
    friend Extended operator-(const Extended& a, const Extended& b) {
        return Extended{detail::sum(a.value_, b.value_, true)};
    }
    friend Extended operator*(const Extended& a, const Extended& b) {
        return Extended{a.value_ * b.value_};
    }
    friend Extended operator/(const Extended& a, const Extended& b) {
        return Extended{a.value_ / b.value_};
    }
    friend Extended operator-(const Extended& a) { return Extended{-a.value_}; }

    // Exact, and false whenever either side is NaN (but !=, which is true).
    friend bool operator==(const Extended& a, const Extended& b) { return a.value_ == b.value_; }
    friend bool operator!=(const Extended& a, const Extended& b) { return a.value_ != b.value_; }
    friend bool operator<(const Extended& a, const Extended& b) { return a.value_ < b.value_; }
    friend bool operator>(const Extended& a, const Extended& b) { return a.value_ > b.value_; }
    friend bool operator<=(const Extended& a, const Extended& b) { return a.value_ <= b.value_; }
    friend bool operator>=(const Extended& a, const Extended& b) { return a.value_ >= b.value_; }

    friend Extended abs(const Extended& a) { return Extended{abs(a.value_)}; }

private:
    Boost64 value_;
};

// Sine, cosine and arctangent rounded correctly to 64 bits. Boost's own at
// 64 bits are off by thousands of units in the last place (and its
// arctangent starts from the platform's float atan, so the last bits would
// differ between processors); these work in 128 bits from an argument
// reduced in 256, which leaves no last bit in doubt. The angle must be
// finite and below 2^63 in size.
Extended sin(const Extended& angle);
Extended cos(const Extended& angle);
// Any value but NaN; the infinities give plus or minus pi/2.
Extended atan(const Extended& value);
// Boost's square root is correctly rounded at 64 bits already. value >= 0.
Extended sqrt(const Extended& value);

// The nearest integer, ties to even (Boost's rint and nearbyint round halves
// away from zero). The value must lie below 2^63 in size.
std::int64_t nearestInt64(const Extended& value);

}  // namespace rays::soft

// As for Boost64, with the values that are numbers given as Extended.
template <>
struct std::numeric_limits<rays::soft::Extended> : std::numeric_limits<rays::soft::Boost64> {
private:
    using Base = std::numeric_limits<rays::soft::Boost64>;
    using Extended = rays::soft::Extended;

public:
    static Extended min() { return Extended{Base::min()}; }
    static Extended max() { return Extended{Base::max()}; }
    static Extended lowest() { return Extended{Base::lowest()}; }
    static Extended infinity() { return Extended{Base::infinity()}; }
    static Extended quiet_NaN() { return Extended{Base::quiet_NaN()}; }
};
