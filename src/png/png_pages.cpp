/*
 * Turns pages into PNG bytes and decoded PNG pictures back into pages. Writing encodes the whole
 * picture in memory before the file gets a byte, and a colour number of 16 or more makes the
 * encoder throw. Reading runs readPngFile, then pageOf, which looks each RGBA pixel up in the
 * 16-colour palette.
 */
#include "png/png_pages.h"

#include "png/png_writer.h"

namespace rays {

std::optional<std::string> writePagePng(const Page& page, std::FILE* file, PixelShape shape) {
    // Quick: the demo goes on meanwhile, and a picture of a page is small either way.
    return writeBytes(file, encodePng(page, shape, PngCompression::Quick));
}

std::optional<std::string> writePagePng(const Page& page, const std::string& path,
                                        PixelShape shape) {
    // The encoding is done before writeFileBytes opens the file, so a page that throws leaves an
    // existing file at `path` as it was.
    return writeFileBytes(path, encodePng(page, shape));
}

std::optional<Page> pageOf(const PngImage& image, std::string* error) {
    auto fail = [&](std::string message) -> std::optional<Page> {
        if (error) *error = std::move(message);
        return std::nullopt;
    };
    // decodePng gives the first frame the picture's own size, so past this check there are four
    // bytes for each pixel indexed below.
    if (image.frames.empty() || image.width != ScreenWidth || image.height != ScreenHeight)
        return fail("not 320 x 200 but " + std::to_string(image.width) + " x " +
                    std::to_string(image.height));
    const std::vector<std::uint8_t>& rgba = image.frames.front().rgba;
    Page page{};
    for (std::size_t i = 0; i < page.size(); ++i) {
        const std::uint8_t* pixel = &rgba[i * 4];
        int found = -1;
        for (int colour = 0; colour < 16 && found < 0; ++colour) {
            const Rgb c = paletteColour(colour);
            if (c.r == pixel[0] && c.g == pixel[1] && c.b == pixel[2]) found = colour;
        }
        // A matching colour that is not opaque is refused too. Pixel 325 is reported as (5, 1).
        if (found < 0 || pixel[3] != 255)
            return fail("pixel " + std::to_string(i) + " (" + std::to_string(i % ScreenWidth) +
                        ", " + std::to_string(i / ScreenWidth) + ") is not a palette colour");
        page[i] = static_cast<std::uint8_t>(found);
    }
    return page;
}

std::optional<Page> readPagePng(const std::string& path, std::string* error) {
    const auto image = readPngFile(path, error);
    if (!image) return std::nullopt;
    std::string problem;
    auto page = pageOf(*image, &problem);
    // readPngFile puts the path in its own errors; pageOf knows no path, so it is added here.
    if (!page && error) *error = path + ": " + problem;
    return page;
}

}  // namespace rays
