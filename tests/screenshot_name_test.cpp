/*
 * Checks the file name built from a broken-down time and an attempt number, and the choice of
 * folder, where a null or empty setting means the current directory.
 */
#include "frontend/screenshot_name.h"

#include <gtest/gtest.h>

namespace rays::test {
namespace {

std::tm at(int year, int month, int day, int hour, int minute, int second) {
    std::tm t{};
    // std::tm counts years from 1900 and months from 0, so December 2026 is stored as 126 and 11.
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return t;
}

// The first attempt adds no number; later ones append theirs unpadded, as in -2 and -11.
TEST(ScreenshotName, DateAndTimeWithLeadingZerosAndANumberForRepeats) {
    struct Case {
        std::tm when;
        int attempt;
        const char* expected;
    } cases[] = {
        {at(2026, 12, 22, 17, 5, 9), 1, "rays-20261222-170509.png"},
        {at(2027, 1, 1, 0, 0, 0), 1, "rays-20270101-000000.png"},
        {at(2026, 12, 22, 17, 5, 9), 2, "rays-20261222-170509-2.png"},
        {at(2026, 12, 22, 17, 5, 9), 11, "rays-20261222-170509-11.png"},
    };
    for (const Case& c : cases) EXPECT_EQ(screenshotFileName(c.when, c.attempt), c.expected);
}

TEST(ScreenshotName, PicturesDirectoryWhenSetElseTheCurrentOne) {
    EXPECT_EQ(screenshotDirectory("/home/a/Pictures"), "/home/a/Pictures");
    EXPECT_EQ(screenshotDirectory(""), ".");
    EXPECT_EQ(screenshotDirectory(nullptr), ".");
}

}  // namespace
}  // namespace rays::test
