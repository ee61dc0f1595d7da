// The figure drawn with no key pressed, compared pixel for pixel with the
// pages the snapshot tool wrote and that were checked by eye. Rewrite them
// only on purpose: `cmake --build build --target update-golden`.

#include <memory>

#include "app/start_up.h"
#include "png/png_pages.h"
#include "test_support.h"

namespace rays::test {
namespace {

TEST(Golden, PagesAfterTheFullDrawingMatchTheReviewedPictures) {
    ScriptedPlatform platform;
    auto demo = std::make_unique<Demo>(platform);
    startUp(*demo);
    drawFigureSet(*demo);
    for (int number = 0; number <= PagedDisplay::highestPage; ++number) {
        SCOPED_TRACE("page " + std::to_string(number));
        std::string error;
        const std::string path = std::string(RAYS_GOLDEN_DIR) + "/page" +
                                 std::to_string(number) + ".png";
        const auto golden = readPagePng(path, &error);
        ASSERT_TRUE(golden) << error;
        const Page& drawn = demo->display.page(number);
        int differing = 0, firstColumn = -1, firstRow = -1;
        for (int row = 0; row < ScreenHeight; ++row)
            for (int column = 0; column < ScreenWidth; ++column)
                if (pixelAt(drawn, column, row) != pixelAt(*golden, column, row)) {
                    if (differing++ == 0) firstColumn = column, firstRow = row;
                }
        EXPECT_EQ(differing, 0) << "first difference at column " << firstColumn << ", row "
                                << firstRow << ": drawn "
                                << (differing ? pixelAt(drawn, firstColumn, firstRow) : 0)
                                << ", golden "
                                << (differing ? pixelAt(*golden, firstColumn, firstRow) : 0);
    }
}

}  // namespace
}  // namespace rays::test
