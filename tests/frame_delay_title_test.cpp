/*
 * Compares the title built for each frame delay in a table with the exact text expected.
 */
#include "frontend/frame_delay_title.h"

#include <gtest/gtest.h>

namespace rays::test {
namespace {

struct TitleCase {
    // In milliseconds; each table value is exact in a float, so its decimals end: 23 / 16 is
    // 1.4375.
    float frameDelay;
    const char* title;
};

// The delays the speed keys reach from 23, and the far ends.
const TitleCase titleCases[] = {
    {23, "rays \u2014 23 ms per frame"},
    {46, "rays \u2014 46 ms per frame"},
    {736, "rays \u2014 736 ms per frame"},
    {11.5f, "rays \u2014 11.5 ms per frame"},
    {5.75f, "rays \u2014 5.75 ms per frame"},
    {2.875f, "rays \u2014 2.875 ms per frame"},
    {1.4375f, "rays \u2014 1.4375 ms per frame"},
    {1, "rays \u2014 1 ms per frame"},
    {23.0f * 1073741824.0f, "rays \u2014 24696061952 ms per frame"},
};

TEST(FrameDelayTitle, ShowsTheDelayInWholeMillisecondsWhenWholeElseItsDecimals) {
    // EXPECT_EQ does not stop the loop, so one run reports every delay that fails.
    for (const TitleCase& c : titleCases)
        EXPECT_EQ(frameDelayTitle(c.frameDelay), c.title) << "frame delay " << c.frameDelay;
}

}  // namespace
}  // namespace rays::test
