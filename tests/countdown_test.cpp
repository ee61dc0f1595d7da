/*
 * Checks a wait counted in one-millisecond steps, first as arithmetic and then as it runs. The
 * first test turns a start and a step count into a deadline, which must be exact while the clock
 * can hold it and the clock's maximum beyond that. The second waits on a scripted platform and
 * compares its step counter and its clock with the count asked for.
 */
#include "app/presentation.h"

#include <gtest/gtest.h>

#include "scripted/scripted_platform.h"

namespace rays {
namespace {

using namespace std::chrono_literals;
using Clock = Platform::Clock;

// Writes a step count in decimal for failure messages, as the type is wider than the integers
// streams print. Digits come off the low end and go in front: 736 gives "6", "36", "736". The loop
// body runs before its test, so zero gives "0".
std::string describe(CountdownSteps steps) {
    std::string digits;
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(steps % 10)));
        steps /= 10;
    } while (steps != 0);
    return digits;
}

TEST(Countdown, TheDeadlineIsExactlyTheStepsAwayOrTheClocksEnd) {
    static_assert(CountdownStep == 1ms, "the scripted platform counts milliseconds as steps");
    const Clock::time_point start = Clock::time_point{} + 1h;
    const Clock::time_point end = Clock::time_point::max();
    struct Case {
        const char* name;
        Clock::time_point start;
        CountdownSteps steps;
        Clock::time_point expected;
    };
    // 2^24 + 1 is 16777217, the first whole number a float cannot hold. 23 shifted by 100 needs
    // 105 bits, so it must be limited before it is narrowed to the clock's type. The division by
    // 1ms drops the fraction of a step left at the clock's end.
    const Case cases[] = {
        {"one step", start, 1, start + 1ms},
        {"the start speed", start, 23, start + 23ms},
        {"past 2^24, where a single stops counting", start, (CountdownSteps{1} << 24) + 1,
         start + std::chrono::milliseconds((1 << 24) + 1)},
        {"twenty doublings of 23", start, CountdownSteps{23} << 20,
         start + std::chrono::milliseconds(23 << 20)},
        {"the last step the clock holds", Clock::time_point{},
         static_cast<CountdownSteps>(end.time_since_epoch() / 1ms),
         Clock::time_point{} + (end.time_since_epoch() / 1ms) * 1ms},
        {"beyond the clock", start, CountdownSteps{23} << 100, end},
        {"one past what is left", end - 5ms, 6, end},
    };
    for (const Case& c : cases) {
        const auto deadline = countdownDeadline(c.start, c.steps);
        EXPECT_EQ(deadline, c.expected) << c.name << ": " << describe(c.steps) << " steps from "
                                        << c.start.time_since_epoch().count() << " ns gave "
                                        << deadline.time_since_epoch().count() << " ns, expected "
                                        << c.expected.time_since_epoch().count();
    }
}

TEST(Countdown, IsOneWaitOfAllItsSteps) {
    for (CountdownSteps steps : {CountdownSteps{1}, CountdownSteps{23}, CountdownSteps{736},
                                 (CountdownSteps{1} << 24) + 1}) {
        // A new platform for each count, so its step counter starts afresh.
        ScriptedPlatform platform;
        const auto start = platform.now();
        countDown(platform, steps);
        const auto expected = static_cast<std::uint64_t>(steps);
        EXPECT_EQ(platform.steps, expected) << "steps counted";
        EXPECT_EQ(platform.now() - start,
                  std::chrono::milliseconds(static_cast<std::int64_t>(expected)))
            << expected << " steps";
    }
}

}  // namespace
}  // namespace rays
