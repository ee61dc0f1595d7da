/*
 * Drives a RefreshPacing with computed time points, so no test sleeps or reads a clock. Changes
 * and redraws leave something to present, and due(now) answers whether to present it; a yes also
 * uses up what was pending and starts the next interval. One test replays tables of such steps,
 * one checks the wake-up moment of nextDue() against due(), and one runs ten simulated seconds to
 * show that small delays do not add up.
 */
#include "picture/refresh_pacing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rays {
namespace {

using namespace std::chrono_literals;
using Clock = RefreshPacing::Clock;
constexpr Clock::time_point T0 = Clock::time_point{} + 10s;

// One thing that happens to the pacing, at a moment counted from T0.
struct Step {
    enum class Kind { Change, Redraw, Look, NothingShown } kind;
    std::chrono::microseconds at;
    bool expectDue = false;  // for a Look
};
constexpr Step change(std::chrono::microseconds at) { return {Step::Kind::Change, at}; }
constexpr Step redraw(std::chrono::microseconds at) { return {Step::Kind::Redraw, at}; }
constexpr Step look(std::chrono::microseconds at, bool due) { return {Step::Kind::Look, at, due}; }
// The present just allowed turned out to show the page already on view.
constexpr Step nothingShown(std::chrono::microseconds at) { return {Step::Kind::NothingShown, at}; }

TEST(RefreshPacing, PresentsAChangeAtOnceOrWhenTheIntervalHasPassed) {
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    // With 16 ms intervals, a present at 16.3 ms is within the 4 ms allowance and counts as made
    // at 16, so the next comes at 32. One at 23 ms is 7 ms late and counts as 23, so the next
    // comes at 39. In the last case the present at 16 ms is taken back, so the change at 17 is due
    // at once, counts as 16, and the next waits until 32.
    const Case cases[] = {
        {"nothing changed", {look(0ms, false), look(100ms, false)}},
        {"a first change is due at once", {change(0ms), look(0ms, true), look(1ms, false)}},
        {"a change inside the interval waits for its end, and is kept",
         {change(0ms), look(0ms, true), change(5ms), look(10ms, false), look(15999us, false),
          look(16ms, true), look(17ms, false)}},
        {"a change after a whole interval is due at once",
         {change(0ms), look(0ms, true), change(23ms), look(23ms, true)}},
        {"a late present keeps its due moment as its time",
         {change(0ms), look(0ms, true), change(1ms), look(16300us, true), change(17ms),
          look(31900us, false), look(32ms, true)}},
        {"beyond a quarter interval late, the interval starts afresh",
         {change(0ms), look(0ms, true), change(23ms), look(23ms, true), change(24ms),
          look(38ms, false), look(39ms, true)}},
        {"an expose or a resize is due at once, inside the interval too",
         {change(0ms), look(0ms, true), redraw(2ms), look(2ms, true), change(3ms),
          look(17ms, false), look(18ms, true)}},
        {"a present that showed nothing new does not count",
         {change(0ms), look(0ms, true), change(10ms), look(16ms, true), nothingShown(16ms),
          change(17ms), look(17ms, true), change(18ms), look(31ms, false), look(32ms, true)}},
    };
    for (const Case& c : cases) {
        RefreshPacing pacing(16ms);
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            const Step& step = c.steps[i];
            const auto now = T0 + step.at;
            if (step.kind == Step::Kind::Change) pacing.changed();
            if (step.kind == Step::Kind::Redraw) pacing.redrawNow();
            if (step.kind == Step::Kind::NothingShown) pacing.presentedNothing();
            // Only a look hands its time to the pacing; for the other kinds the moment just places
            // the step in the sequence.
            if (step.kind != Step::Kind::Look) continue;
            EXPECT_EQ(pacing.due(now), step.expectDue)
                << c.name << ": step " << i << ", look at " << step.at.count() << " us";
        }
    }
}

TEST(RefreshPacing, NextDueIsWhenTheWaitMustWake) {
    RefreshPacing pacing(16ms);
    EXPECT_FALSE(pacing.nextDue()) << "nothing to present";
    pacing.changed();
    ASSERT_TRUE(pacing.nextDue());
    EXPECT_TRUE(pacing.due(*pacing.nextDue() + 1s));
    const auto presented = T0;
    pacing.changed();
    // Far beyond a quarter interval late, so the interval restarts at this look, and the next due
    // moment below is exactly 16 ms after it.
    ASSERT_TRUE(pacing.due(presented + 20s));
    EXPECT_FALSE(pacing.nextDue()) << "presented, nothing new";
    pacing.changed();
    ASSERT_TRUE(pacing.nextDue());
    EXPECT_EQ(*pacing.nextDue(), presented + 20s + 16ms);
    EXPECT_FALSE(pacing.due(*pacing.nextDue() - 1ns));
    pacing.redrawNow();
    ASSERT_TRUE(pacing.nextDue());
    EXPECT_LE(*pacing.nextDue(), presented + 20s) << "a redraw is due at once";
}

// A page that changes every millisecond, looked at every millisecond with a
// wake-up's latency on top: one present per interval, and no drift.
TEST(RefreshPacing, AFastAnimationIsPresentedOncePerIntervalWithoutDrift) {
    RefreshPacing pacing(std::chrono::microseconds(16667));
    int presents = 0;
    for (auto at = 0us; at < 10s; at += 1ms) {
        pacing.changed();
        // Looks fall at 0.3 ms, 1.3 ms and so on, so a present can be almost 1 ms late. Counted
        // from the looks, presents would be 17 ms apart, 589 in all; counted from their due
        // moments they average 16.667 ms and reach 600.
        if (pacing.due(T0 + at + 300us)) ++presents;
    }
    EXPECT_EQ(presents, 600) << "60 a second over 10 s";
}

}  // namespace
}  // namespace rays
