// The software extended arithmetic held against the x87's own: every
// operation the program uses, on a table of chosen cases and on a fixed-seed
// random sample, must give the x87's result bit for bit. The x87's sine,
// cosine and arctangent are themselves off by one in the last place now and
// then, so those are held against a 512-bit reference instead and must be
// the correctly rounded value.

#include "runtime/soft_extended.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <iomanip>
#include <limits>
#include <ostream>
#include <random>
#include <string>

#include <gtest/gtest.h>

namespace rays::soft {
namespace {

static_assert(std::numeric_limits<long double>::digits == 64,
              "built only where long double is the x87 extended format");

namespace mp = boost::multiprecision;
using Reference = mp::number<mp::cpp_bin_float<512, mp::digit_base_2>, mp::et_off>;

// A value as its parts, read from each type on its own terms rather than
// through Boost's conversions, which are under test themselves.
struct Pattern {
    enum Kind { Finite, Infinite, NotANumber } kind = Finite;
    bool negative = false;
    int exponent = 0;               // value = significand x 2^(exponent - 64)
    std::uint64_t significand = 0;  // top bit set, or 0 for a zero

    bool operator==(const Pattern&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Pattern& p) {
    if (p.kind == Pattern::NotANumber) return out << "NaN";
    out << (p.negative ? "-" : "+");
    if (p.kind == Pattern::Infinite) return out << "inf";
    return out << "0x" << std::hex << std::setw(16) << std::setfill('0') << p.significand
               << std::dec << "p" << (p.exponent - 64);
}

Pattern patternOf(long double v) {
    Pattern p;
    p.negative = std::signbit(v);
    if (std::isnan(v)) return {Pattern::NotANumber, false, 0, 0};
    if (std::isinf(v)) return {Pattern::Infinite, p.negative, 0, 0};
    if (v == 0) return p;
    int e = 0;
    const long double m = std::frexp(std::fabs(v), &e);  // in [0.5, 1)
    p.exponent = e;
    p.significand = static_cast<std::uint64_t>(std::ldexp(m, 64));
    return p;
}

Pattern patternOf(const Extended& e) {
    const Boost64& v = e.boost();
    Pattern p;
    p.negative = signbit(v) != 0;
    if (isnan(v)) return {Pattern::NotANumber, false, 0, 0};
    if (isinf(v)) return {Pattern::Infinite, p.negative, 0, 0};
    if (v == 0) return p;
    int exponent = 0;
    const Boost64 m = frexp(abs(v), &exponent);
    p.exponent = exponent;
    p.significand = static_cast<std::uint64_t>(ldexp(m, 64));
    return p;
}

// The same value in both types, made from its parts.
struct Pair {
    long double x87;
    Extended soft;
};

Pair make(bool negative, std::uint64_t significand, int exponent) {
    long double x = std::ldexp(static_cast<long double>(significand), exponent - 64);
    Boost64 s = ldexp(Boost64{significand}, exponent - 64);
    if (negative) x = -x, s = -s;
    return {x, Extended{s}};
}

Pair make(long double v) { return {v, Extended{Boost64{v}}}; }

#define EXPECT_SAME_VALUE(soft, x87) EXPECT_EQ(patternOf(soft), patternOf(x87))

// Whether `candidate` is `exact` rounded to 64 bits, nearest: within half a
// unit in the last place on either side (the unit below a power of two being
// half the one above).
bool roundsTo(const Reference& exact, const Extended& result) {
    const Boost64& candidate = result.boost();
    if (candidate == 0) return abs(exact) < ldexp(Reference{1}, -16000);
    int e = 0;
    frexp(candidate, &e);
    const Reference c{candidate};
    const Reference ulp = ldexp(Reference{1}, e - 64);
    const bool powerOfTwo = abs(candidate) == ldexp(Boost64{1}, e - 1);
    const Reference above = ulp / 2, below = powerOfTwo ? ulp / 4 : ulp / 2;
    const Reference away = abs(exact) - abs(c);
    return signbit(exact) == signbit(c) && away <= above && -away <= below;
}

void expectCorrectlyRounded(const char* function, const Extended& argument, const Extended& result,
                            const Reference& exact) {
    EXPECT_TRUE(roundsTo(exact, result))
        << function << "(" << patternOf(argument) << ") gave " << patternOf(result) << ", exactly "
        << std::setprecision(30) << exact;
}

// The four operations the program writes, and the mixed forms with an
// integer operand it uses (stepScale / 10, 2 x pi, twist x -1).
void expectSameArithmetic(const Pair& a, const Pair& b) {
    SCOPED_TRACE(::testing::Message() << "a " << patternOf(a.x87) << ", b " << patternOf(b.x87));
    EXPECT_SAME_VALUE(a.soft + b.soft, a.x87 + b.x87);
    EXPECT_SAME_VALUE(a.soft - b.soft, a.x87 - b.x87);
    EXPECT_SAME_VALUE(a.soft * b.soft, a.x87 * b.x87);
    if (b.x87 != 0) {
        EXPECT_SAME_VALUE(a.soft / b.soft, a.x87 / b.x87);
    }
    EXPECT_EQ(a.soft < b.soft, a.x87 < b.x87);
    EXPECT_EQ(a.soft == b.soft, a.x87 == b.x87);
    EXPECT_SAME_VALUE(a.soft / 10, a.x87 / 10);
    EXPECT_SAME_VALUE(2 * a.soft, 2 * a.x87);
    EXPECT_SAME_VALUE(a.soft * -1, a.x87 * -1);
}

void expectSameConversions(const Pair& v) {
    SCOPED_TRACE(::testing::Message() << "value " << patternOf(v.x87));
    const float single = static_cast<float>(v.x87);
    const float softSingle = static_cast<float>(v.soft);
    if (std::isnan(single)) {
        EXPECT_TRUE(std::isnan(softSingle));
    } else {
        EXPECT_EQ(std::bit_cast<std::uint32_t>(softSingle), std::bit_cast<std::uint32_t>(single))
            << "to single: " << softSingle << " instead of " << single;
    }
    if (v.x87 >= 0) {
        EXPECT_SAME_VALUE(sqrt(v.soft), sqrtl(v.x87));
    }
    if (std::fabs(v.x87) < 0x1p62) {
        EXPECT_EQ(nearestInt64(v.soft), llrintl(v.x87));
    }
}

TEST(SoftExtended, ChosenCasesMatchTheX87) {
    const long double inf = std::numeric_limits<long double>::infinity();
    const long double nan = std::numeric_limits<long double>::quiet_NaN();
    struct Case {
        const char* name;
        long double a, b;
    };
    const Case cases[] = {
        {"signed zeros", -0.0L, 0.0L},
        {"negative zeros", -0.0L, -0.0L},
        {"positive zeros", 0.0L, 0.0L},
        {"a zero and a negative", 0.0L, -3.0L},
        {"exact cancellation", 1.0L + 0x1p-63L, 1.0L + 0x1p-63L},
        {"a sum that ties, rounded to even", 1.0L, 0x1p-64L},
        {"a sum that ties, rounded up to even", 1.0L + 0x1p-63L, 0x1p-64L},
        {"a product with a 128-bit result", 1.0L - 0x1p-64L, 1.0L - 0x1p-64L},
        {"a third", 1.0L, 3.0L},
        // Exponents 65 apart: the difference lies short of the larger
        // operand's half unit and rounds to it, odd significand or not; a
        // power of two moves down to its lower neighbour.
        {"a tiny difference from an odd significand", 1.0L + 0x1p-63L, 0x1.8p-65L},
        {"a tiny difference from an even significand", 1.0L + 0x1p-62L, -0x1.8p-65L},
        {"a tiny difference from a power of two", 1.0L, 0x1.8p-65L},
        {"a tiny power of two off a power of two", 1.0L, 0x1p-65L},
        {"the program's pi over a length", 3.1415593f, 632.4555f},
        {"the largest single, doubled", 0x1.fffffep127L, 2.0L},
        {"a product past the extended range", 0x1p16000L, 0x1p1000L},
        {"the infinities", inf, -inf},
        {"a NaN", nan, 1.0L},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectSameArithmetic(make(c.a), make(c.b));
        expectSameConversions(make(c.a));
        expectSameConversions(make(c.b));
    }
}

TEST(SoftExtended, ConversionsToSingleRoundToNearestEvenAtEveryTie) {
    const long double ties[] = {
        1.0L + 0x1p-24L,                       // halfway: down to the even 1
        1.0L + 0x3p-24L,                       // halfway: up to the even neighbour
        1.0L + 0x1p-24L + 0x1p-63L,            // a hair past halfway: up
        1.0L + 0x1p-24L - 0x1p-63L,            // a hair short: down
        0x1.fffffep127L + 0x1p103L,            // halfway past the largest single: infinity
        0x1.fffffep127L + 0x1p103L - 0x1p64L,  // just short of it: the largest single
        0x1p-150L,                             // half the smallest subnormal: to 0
        0x3p-150L,                             // halfway between two subnormals: to the even one
        0x1p-150L + 0x1p-200L,                 // past half the smallest subnormal: up to it
        0x1p-126L - 0x1p-150L,                 // halfway below the smallest normal: up to it
        0x1p-1000L,                            // far below every single
        0x1p128L,                              // beyond every single
    };
    for (long double tie : ties) {
        expectSameConversions(make(tie));
        expectSameConversions(make(-tie));
    }
}

TEST(SoftExtended, PageNumbersRoundHalvesToEven) {
    const long double values[] = {0.5L,
                                  1.5L,
                                  2.5L,
                                  -0.5L,
                                  -1.5L,
                                  -2.5L,
                                  0.5L - 0x1p-65L,
                                  2.5L + 0x1p-62L,
                                  6.0L,
                                  7.0L,
                                  32767.4L,
                                  -32768.5L,
                                  -32767.5L,
                                  32766.5L,
                                  0.0L,
                                  -0.0L};
    for (long double v : values) {
        SCOPED_TRACE(::testing::Message() << "value " << patternOf(v));
        EXPECT_EQ(nearestInt64(make(v).soft), llrintl(v));
    }
}

TEST(SoftExtended, Int16sSinglesAndDoublesConvertExactlyAsOnTheX87) {
    // Every 16-bit integer, and singles and doubles from every binade,
    // subnormals, zeros and infinities included.
    for (int i = -32768; i <= 32767; ++i) {
        const auto n = static_cast<std::int16_t>(i);
        ASSERT_EQ(patternOf(Extended{n}), patternOf(static_cast<long double>(n))) << n;
    }
    std::mt19937 random(16);
    for (int i = 0; i < 100000; ++i) {
        const float f = std::bit_cast<float>(static_cast<std::uint32_t>(random()));
        if (std::isnan(f)) continue;
        ASSERT_EQ(patternOf(Extended{f}), patternOf(static_cast<long double>(f))) << f;
        ASSERT_EQ(std::bit_cast<std::uint32_t>(static_cast<float>(Extended{f})),
                  std::bit_cast<std::uint32_t>(f));
        const double d = std::bit_cast<double>(std::uint64_t{random()} << 32 | random());
        if (std::isnan(d)) continue;
        ASSERT_EQ(patternOf(Extended{d}), patternOf(static_cast<long double>(d))) << d;
        ASSERT_EQ(std::bit_cast<std::uint64_t>(static_cast<double>(Extended{d})),
                  std::bit_cast<std::uint64_t>(d));
    }
    for (double d : {0.0, -0.0, 0x1p-1074, -0x1p-1022, 0x1.fffffffffffffp1023,
                     std::numeric_limits<double>::infinity()})
        EXPECT_EQ(patternOf(Extended{d}), patternOf(static_cast<long double>(d))) << d;
}

// Random values: half of them singles (what the program stores), half full
// 64-bit values (what it works out between stores), within `exponents` of 1.
class Sample {
public:
    explicit Sample(std::uint64_t seed) : random_(seed) {}

    Pair next(int exponents) {
        const bool negative = (random_() & 1) != 0;
        const int exponent = static_cast<int>(random_() % (2 * exponents + 1)) - exponents;
        std::uint64_t significand = random_() | (std::uint64_t{1} << 63);
        if (random_() & 1) significand &= ~std::uint64_t{0} << 40;  // a single's 24 bits
        return make(negative, significand, exponent);
    }

    // Values next to a rounding tie of a single or a whole number: the last
    // bits cut off exactly half, a hair more or a hair less.
    Pair nextNearTie(int bitsKept, int exponents) {
        const Pattern p = patternOf(next(exponents).x87);
        const std::uint64_t cut = ~std::uint64_t{0} >> bitsKept;
        const std::uint64_t half = (cut >> 1) + 1;
        const std::uint64_t tail = half + static_cast<std::uint64_t>(random_() % 3) - 1;
        return make(p.negative, (p.significand & ~cut) | tail, p.exponent);
    }

private:
    std::mt19937_64 random_;
};

TEST(SoftExtended, RandomArithmeticAndConversionsMatchTheX87) {
    Sample sample(0x5eed);
    for (int i = 0; i < 100000; ++i) {
        expectSameArithmetic(sample.next(70), sample.next(70));
        expectSameConversions(sample.next(140));
        expectSameConversions(sample.nextNearTie(24, 140));  // singles' ties
        expectSameConversions(sample.nextNearTie(16, 14));   // page numbers' ties
        if (::testing::Test::HasFailure()) break;            // one failing value tells enough
    }
}

TEST(SoftExtended, TrigonometryIsCorrectlyRounded) {
    auto check = [](const Extended& x) {
        const Reference exact{x.boost()};
        if (abs(x) < 0x1p63) {
            expectCorrectlyRounded("sin", x, sin(x), sin(exact));
            expectCorrectlyRounded("cos", x, cos(x), cos(exact));
        }
        expectCorrectlyRounded("atan", x, atan(x), atan(exact));
    };
    // Signed zeros keep their sign, as on the x87.
    EXPECT_SAME_VALUE(sin(-Extended{0}), sinl(-0.0L));
    EXPECT_SAME_VALUE(atan(-Extended{0}), atanl(-0.0L));
    EXPECT_SAME_VALUE(cos(-Extended{0}), cosl(-0.0L));
    for (long double inf : {std::numeric_limits<long double>::infinity(),
                            -std::numeric_limits<long double>::infinity()})
        EXPECT_SAME_VALUE(atan(make(inf).soft), atanl(inf));

    // Angles next to multiples of pi/2, where the reduction cancels the most.
    const Reference halfPi = atan(Reference{1}) * 2;
    for (std::int64_t k : {1LL, 2LL, 3LL, 4LL, 5LL, 7LL, 100LL, 710LL, 65535LL, 1LL << 40,
                           5867414157755447LL, 1LL << 61}) {
        const Boost64 nearest{halfPi * k};
        for (const Boost64& x :
             {nearest, nextafter(nearest, Boost64{0}), nextafter(nearest, Boost64{0x1p64})}) {
            check(Extended{x});
            check(-Extended{x});
        }
    }
    // The program's own angles: pi and pi/2 of its single pi, and a heading.
    for (float angle : {3.1415593f, 1.5707797f, 4.712339f, 0.32175055f, 2.8198087f})
        check(Extended{angle});

    Sample sample(0x7819);
    for (int i = 0; i < 1500; ++i) {
        check(sample.next(4).soft);   // the program's range
        check(sample.next(62).soft);  // every size the functions take
        if (::testing::Test::HasFailure()) break;
    }
}

}  // namespace
}  // namespace rays::soft
