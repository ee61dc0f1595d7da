#include "runtime/numeric.h"

#include <cmath>
#include <limits>
#include <regex>
#include <utility>

#include "app/presentation.h"
#include "test_support.h"

namespace rays::test {
namespace {

Real notANumber() { return std::numeric_limits<Real>::quiet_NaN(); }

// A call that raises nothing gives ErrorNumber{}, the zero value, so no empty result is ever
// dereferenced.
ErrorNumber errorOf(auto&& call) {
    auto error = errorFrom(call);
    return error ? error->number : ErrorNumber{};
}

TEST(Numeric, StoreRoundsToNearestSingleAndRejectsWhatNoSingleHolds) {
    EXPECT_SAME_FLOAT(store(Real{1} / 3), 1.0f / 3);
    EXPECT_SAME_FLOAT(store(std::numeric_limits<float>::max()), std::numeric_limits<float>::max());
    // Twice the largest single still fits a Real, so the overflow comes from storing, not from the
    // multiplication.
    EXPECT_EQ(errorOf([] { store(Real{std::numeric_limits<float>::max()} * 2); }),
              ErrorNumber::Overflow);
    EXPECT_EQ(errorOf([] { store(Real{-1e39}); }), ErrorNumber::Overflow);
    EXPECT_EQ(errorOf([] { store(notANumber()); }), ErrorNumber::Overflow);
}

TEST(Numeric, DivisionByZeroAndZeroOverZero) {
    EXPECT_EQ(errorOf([] { quotient(1, 0); }), ErrorNumber::DivisionByZero);
    EXPECT_EQ(errorOf([] { quotient(-5, 0); }), ErrorNumber::DivisionByZero);
    // Zero over zero has its own outcome: only a nonzero dividend reports DivisionByZero.
    EXPECT_EQ(errorOf([] { quotient(0, 0); }), ErrorNumber::Overflow);
    EXPECT_EQ(quotient(6, 3), 2);
}

TEST(Numeric, TrigonometryFailsOnlyWhereNoPrecisionIsLeft) {
    // The limit is bracketed, not pinned: 1e18 has to pass and 9.3e18, a little over 2^63, has to
    // fail.
    EXPECT_EQ(errorOf([] { sine(Real{9.3e18}); }), ErrorNumber::IllegalFunctionCall);
    EXPECT_EQ(errorOf([] { cosine(-std::numeric_limits<Real>::infinity()); }),
              ErrorNumber::IllegalFunctionCall);
    EXPECT_EQ(errorOf([] { arcTangent(notANumber()); }), ErrorNumber::IllegalFunctionCall);
    EXPECT_FALSE(errorFrom([] { sine(Real{1e18}); }));
    EXPECT_FALSE(errorFrom([] { arcTangent(std::numeric_limits<Real>::infinity()); }));
}

TEST(Numeric, PageNumbersRoundToNearestEvenWithin16Bits) {
    EXPECT_EQ(toInteger16(2.5), 2);
    EXPECT_EQ(toInteger16(3.5), 4);
    // The range applies to the rounded value: -32768.4 lies below the range but rounds into it,
    // while 32767.5 ties to the even 32768, one past the top.
    EXPECT_EQ(toInteger16(-32768.4), -32768);
    EXPECT_EQ(errorOf([] { toInteger16(32767.5); }), ErrorNumber::Overflow);
    EXPECT_EQ(errorOf([] { toInteger16(-40000); }), ErrorNumber::Overflow);
}

TEST(Numeric, CountdownIsTheDelayRoundedUpEvenWhereSinglesSkipWholeNumbers) {
    EXPECT_EQ(countdownSteps(23), 23u);
    EXPECT_EQ(countdownSteps(11.5f), 12u);
    EXPECT_EQ(countdownSteps(1.4375f), 2u);
    EXPECT_EQ(countdownSteps(1), 1u);
    // 23 doubled 20 times is past 2^24, and 23 doubled 100 times past 2^64:
    // a single or a 64-bit counter would stall or wrap, the count must not.
    EXPECT_EQ(countdownSteps(std::ldexp(23.0f, 20)), CountdownSteps{23} << 20);
    EXPECT_EQ(countdownSteps(std::ldexp(23.0f, 100)), CountdownSteps{23} << 100);
    // Either side of 2^63, where the rounding changes hands.
    EXPECT_EQ(countdownSteps(0x1p63f), CountdownSteps{1} << 63);
    EXPECT_EQ(countdownSteps(std::nextafter(0x1p63f, 0.0f)),
              (CountdownSteps{1} << 63) - (CountdownSteps{1} << 39));
    EXPECT_EQ(countdownSteps(0.25f), 1u);
}

TEST(ErrorReport, FormatIsMessageModuleAndAddress) {
    const RunTimeError error{ErrorNumber::IllegalFunctionCall, {0x1A2B, 0x0042}};
    // Both halves are padded to four upper-case hex digits, so 0x0042 prints as 0042.
    EXPECT_EQ(formatErrorReport(error),
              "\nIllegal function call in module RAYS     at address 1A2B:0042\n");
    for (auto [number, message] : {std::pair{ErrorNumber::Overflow, "Overflow"},
                                   {ErrorNumber::DivisionByZero, "Division by zero"}}) {
        const std::string report = formatErrorReport({number, {0, 0xBEEF}});
        EXPECT_TRUE(std::regex_match(
            report, std::regex(std::string("\n") + message +
                               " in module RAYS     at address [0-9A-F]{4}:[0-9A-F]{4}\n")))
            << report;
    }
}

// Two places that fail, on lines of their own whatever the layout around them.
SourcePlace firstFailingPlace() { return SourcePlace::current(); }
SourcePlace secondFailingPlace() { return SourcePlace::current(); }

using Address = std::pair<std::uint16_t, std::uint16_t>;  // segment, offset

Address addressOf(const CodeAddress& address) { return {address.segment, address.offset}; }

TEST(ErrorReport, TheAddressIsTheFailingStatementsAndTheSameEveryTime) {
    const auto first = firstFailingPlace(), second = secondFailingPlace();
    // This call and the next stand on different lines but name the same place, so equal addresses
    // show that the place passed in decides, not the line of the call.
    const auto failure = errorFrom([&] { quotient(1, 0, first); });
    const auto again = errorFrom([&] { quotient(1, 0, first); });
    const auto other = errorFrom([&] { quotient(1, 0, second); });
    // A failing call that names no place gets the caller's, in this file.
    const auto unnamed = errorFrom([] { quotient(1, 0); });
    // All four must hold an error before any is dereferenced below.
    ASSERT_TRUE(failure && again && other && unnamed);

    const Address expected = addressOf(CodeAddress::of(first));
    EXPECT_EQ(addressOf(failure->address), expected);
    EXPECT_EQ(addressOf(again->address), expected);
    EXPECT_EQ(other->address.segment, expected.first) << "the same file";
    EXPECT_NE(other->address.offset, expected.second) << "another statement";
    EXPECT_EQ(unnamed->address.segment, expected.first) << "the caller's file";
}

}  // namespace
}  // namespace rays::test
