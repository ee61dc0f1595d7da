// PNG files on real files that fail: a full device, a pipe, a file that may grow no further.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "file_contents.h"
#include "file_size_limit.h"
#include "png/png_pages.h"
#include "png/png_reader.h"
#include "png/png_writer.h"
#include "random_page.h"

namespace rays::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(PngFiles, AFullDeviceIsReportedWithTheSystemsReason) {
    const Page page = randomPage(1);
    // On Linux this device opens normally and refuses the data written to it, so the failure comes
    // from the write and not from fopen.
    std::FILE* full = std::fopen("/dev/full", "wb");
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(writePagePng(page, full), "No space left on device");
    std::fclose(full);

    EXPECT_EQ(writeFileBytes("/dev/full", encodePng(page)),
              "cannot write /dev/full: No space left on device");
    EXPECT_EQ(writeFileBytes("/nonexistent/page.png", encodePng(page)),
              "cannot create /nonexistent/page.png: No such file or directory");

    full = std::fopen("/dev/full", "wb");
    ASSERT_NE(full, nullptr);
    AnimatedPngWriter writer(full, PngHeader::pages());
    EXPECT_EQ(writer.addFrame(page, {1, 60}), "No space left on device");
    // The writer keeps its first error and gives it again for later frames and for finish.
    EXPECT_EQ(writer.addFrame(page, {1, 60}), "No space left on device") << "and it stays so";
    EXPECT_EQ(writer.finish(), "No space left on device");
    std::fclose(full);
}

TEST(PngFiles, AnAnimationNeedsAFileItCanGoBackIn) {
    int ends[2];
    // The reading end stays open until the writer is done. Writing to a pipe with no reader would
    // raise SIGPIPE and end the test instead of returning an error.
    ASSERT_EQ(::pipe(ends), 0);
    std::FILE* pipe = ::fdopen(ends[1], "wb");
    ASSERT_NE(pipe, nullptr);
    AnimatedPngWriter writer(pipe, PngHeader::pages());
    EXPECT_EQ(writer.addFrame(randomPage(2), {1, 60}),
              "Illegal seek (the frame count needs a file it can go back in)");
    std::fclose(pipe);
    ::close(ends[0]);
}

TEST(PngFiles, AWriteThatFailsLeavesAnAnimationOfTheFramesBefore) {
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    AnimatedPngWriter writer(file, PngHeader::pages(PixelShape::FourThreeScreen));
    const std::vector<Page> pages = {randomPage(3), randomPage(4), randomPage(5)};
    // addFrame returns the error if there is one, so a false result means the frame was written.
    ASSERT_FALSE(writer.addFrame(pages[0], {20, 1000}));
    ASSERT_FALSE(writer.addFrame(pages[1], {40, 1000}));
    // ftell tells the current position, which is the file's length only once the stream stands at
    // its end.
    std::fseek(file, 0, SEEK_END);
    const long length = std::ftell(file);
    {
        // Room for a little of the third frame, not all of it.
        FileSizeLimit limit(static_cast<rlim_t>(length + 1000));
        ASSERT_TRUE(limit.ok());
        EXPECT_EQ(writer.addFrame(pages[2], {60, 1000}), "File too large");
    }
    // The limit's scope has closed, so this error is the remembered one and not a second failed
    // write.
    EXPECT_EQ(writer.addFrame(pages[2], {60, 1000}), "File too large") << "and it stays so";
    EXPECT_EQ(writer.finish(), "File too large");
    EXPECT_EQ(writer.frames(), 2u);

    const Bytes bytes = contentsOf(file);
    std::fclose(file);
    // Cutting back to the old length is what keeps the file readable: half a frame after the
    // second would leave a broken chunk.
    EXPECT_EQ(static_cast<long>(bytes.size()), length) << "the third frame's start is cut off";
    std::string error;
    const auto image = decodePng(bytes, &error);
    ASSERT_TRUE(image) << error;
    ASSERT_TRUE(image->animation);
    EXPECT_EQ((*image->animation)[0], 2u);
    ASSERT_EQ(image->frames.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        // pageOf takes a whole image, so each frame is wrapped in an image of its own, 3 being the
        // indexed colour type.
        const auto page =
            pageOf({image->width, image->height, 3, {}, {}, {image->frames[i]}}, &error);
        ASSERT_TRUE(page) << error;
        EXPECT_TRUE(*page == pages[i]) << "frame " << i;
    }
}

}  // namespace
}  // namespace rays::test
