#include "neutral/refresh_pacing.h"

#include <gtest/gtest.h>

namespace rays {
namespace {

using namespace std::chrono_literals;
using Clock = RefreshPacing::Clock;

TEST(RefreshPacing, PresentsFromWaitsAtMostOncePerInterval) {
    RefreshPacing pacing(16ms);
    const Clock::time_point t0 = Clock::time_point{} + 1s;
    EXPECT_FALSE(pacing.due(t0, PumpContext::Waiting)) << "nothing changed";
    pacing.changed();
    EXPECT_TRUE(pacing.due(t0, PumpContext::Waiting));
    pacing.changed();
    EXPECT_FALSE(pacing.due(t0 + 10ms, PumpContext::Waiting));
    EXPECT_TRUE(pacing.due(t0 + 16ms, PumpContext::Waiting)) << "the change was kept";
}

TEST(RefreshPacing, PollsPresentOnlyWhileNoWaitComesAlong) {
    const Clock::time_point t0 = Clock::time_point{} + 1s;
    // An animation frame: the page changes, then a poll, then the countdown.
    RefreshPacing animating(16ms);
    animating.due(t0 + 30ms, PumpContext::Waiting);
    animating.changed();
    EXPECT_FALSE(animating.due(t0 + 31ms, PumpContext::Working))
        << "a wait just happened; the next one presents without holding the poll";
    EXPECT_TRUE(animating.due(t0 + 32ms, PumpContext::Waiting));

    // The drawing: polls only, so they present, once per interval.
    RefreshPacing drawing(16ms);
    drawing.changed();
    EXPECT_TRUE(drawing.due(t0, PumpContext::Working));
    drawing.changed();
    EXPECT_FALSE(drawing.due(t0 + 5ms, PumpContext::Working));
    EXPECT_TRUE(drawing.due(t0 + 16ms, PumpContext::Working));
}

TEST(RefreshPacing, ExposeAndResizePresentAtOnce) {
    RefreshPacing pacing(16ms);
    const Clock::time_point t0 = Clock::time_point{} + 1s;
    pacing.changed();
    pacing.due(t0, PumpContext::Waiting);
    pacing.redrawNow();
    EXPECT_TRUE(pacing.due(t0 + 1ms, PumpContext::Working));
}

}  // namespace
}  // namespace rays
