// The figure drawn with no key pressed, compared pixel for pixel with the
// pages the snapshot tool wrote and that were checked by eye. Rewrite them
// only on purpose: `cmake --build build --target update-golden`.

#include <bit>
#include <cstdint>
#include <memory>

#include "app/start_up.h"
#include "png/png_pages.h"
#include "runtime/numeric.h"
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
        const std::string path =
            std::string(RAYS_GOLDEN_DIR) + "/page" + std::to_string(number) + ".png";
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

// 64-bit FNV-1a over the bit patterns of every value stored, in order, each
// fed lowest byte first so that the hash is the same on every processor.
std::uint64_t storedValuesHash = 0;
std::uint64_t storedValuesCount = 0;

void hashStoredValue(float stored) {
    auto bits = std::bit_cast<std::uint32_t>(stored);
    for (int byte = 0; byte < 4; ++byte, bits >>= 8)
        storedValuesHash = (storedValuesHash ^ (bits & 0xFF)) * 0x100000001B3u;
    ++storedValuesCount;
}

// The pages can come out right while a value the drawing stores differs: a
// point a hair off that lands on the same pixel, a zero of the other sign.
// Both arithmetics must store exactly what the x87 one stores, whose count and
// hash these are.
TEST(Golden, EveryValueTheDrawingStoresIsTheX87Ones) {
    ScriptedPlatform platform;
    auto demo = std::make_unique<Demo>(platform);
    storedValuesHash = 0xCBF29CE484222325u;
    storedValuesCount = 0;
    {
        struct Hooked {
            Hooked() { storeHook = hashStoredValue; }
            ~Hooked() { storeHook = nullptr; }
        } hooked;
        startUp(*demo);
        drawFigureSet(*demo);
    }
    EXPECT_EQ(storedValuesCount, 151804u);
    EXPECT_EQ(storedValuesHash, 0x3E82CFC08433D682u) << std::hex << "0x" << storedValuesHash;
}

}  // namespace
}  // namespace rays::test
