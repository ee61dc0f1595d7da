// F12's picture on a real file system: the page's own colours with the 4:3 screen's pixel
// shape, and a write that fails reported with the system's reason and leaving no file.

#include "native/screenshot.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "file_size_limit.h"
#include "png/png_pages.h"
#include "png/png_reader.h"

namespace rays::test {
namespace {

class PicturesFolder : public ::testing::Test {
protected:
    void SetUp() override {
        char name[] = "/tmp/rays-screenshot-XXXXXX";
        ASSERT_NE(::mkdtemp(name), nullptr);
        folder_ = name;
        const char* old = std::getenv("XDG_PICTURES_DIR");
        if (old) saved_ = old;
        ::setenv("XDG_PICTURES_DIR", name, 1);
    }
    void TearDown() override {
        if (saved_) {
            ::setenv("XDG_PICTURES_DIR", saved_->c_str(), 1);
        } else {
            ::unsetenv("XDG_PICTURES_DIR");
        }
        std::filesystem::remove_all(folder_);
    }

    std::filesystem::path folder_;
    std::optional<std::string> saved_;
};

Page testPage() {
    Page page{};
    for (std::size_t i = 0; i < page.size(); ++i) page[i] = static_cast<std::uint8_t>(i * 7 % 16);
    return page;
}

TEST_F(PicturesFolder, ThePageIsSavedWithTheScreensPixelShape) {
    const ScreenshotResult result = saveScreenshot(testPage());
    ASSERT_TRUE(result.saved) << result.text;
    std::string error;
    const auto image = readPngFile(result.text, &error);
    ASSERT_TRUE(image) << error;
    ASSERT_TRUE(image->pixelsPerUnit);
    EXPECT_EQ(*image->pixelsPerUnit, (std::array<std::uint32_t, 2>{6, 5}))
        << "pHYs: 6 pixels a unit across, 5 down, for pixels 1.2 times as tall as wide";
    const auto page = pageOf(*image, &error);
    ASSERT_TRUE(page) << error;
    EXPECT_TRUE(*page == testPage());
}

TEST_F(PicturesFolder, AFailedWriteGivesTheReasonAndLeavesNoFile) {
    ScreenshotResult result;
    {
        FileSizeLimit limit(100);
        ASSERT_TRUE(limit.ok());
        result = saveScreenshot(testPage());
    }
    EXPECT_FALSE(result.saved);
    const std::string start = "cannot save a picture as " + folder_.string() + "/rays-";
    EXPECT_EQ(result.text.substr(0, start.size()), start) << result.text;
    const std::string end = ".png: File too large";
    ASSERT_GE(result.text.size(), end.size());
    EXPECT_EQ(result.text.substr(result.text.size() - end.size()), end) << result.text;
    EXPECT_TRUE(std::filesystem::is_empty(folder_)) << "the half-written picture is left";
}

}  // namespace
}  // namespace rays::test
