#include "png/png_pages.h"

#include <png.h>

#include <array>
#include <cstdio>
#include <memory>
#include <vector>

namespace rays {

namespace {
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;
}  // namespace

std::optional<std::string> writePagePng(const Page& page, const std::string& path,
                                        PixelShape shape) {
    File file(std::fopen(path.c_str(), "wb"));
    if (!file) return "cannot create " + path;
    if (auto error = writePagePng(page, file.get(), path, shape)) return error;
    if (std::fclose(file.release()) != 0) return "cannot finish writing " + path;
    return std::nullopt;
}

std::optional<std::string> writePagePng(const Page& page, std::FILE* file, const std::string& path,
                                        PixelShape shape) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return "libpng could not start writing " + path;
    }
    std::vector<png_byte> rows(static_cast<std::size_t>(ScreenWidth * ScreenHeight * 3));
    for (std::size_t i = 0; i < page.size(); ++i) {
        const Rgb c = paletteColour(page[i]);
        rows[i * 3] = c.r;
        rows[i * 3 + 1] = c.g;
        rows[i * 3 + 2] = c.b;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return "libpng failed writing " + path;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, ScreenWidth, ScreenHeight, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (shape == PixelShape::FourThreeScreen) png_set_pHYs(png, info, 5, 6, PNG_RESOLUTION_UNKNOWN);
    png_write_info(png, info);
    for (int y = 0; y < ScreenHeight; ++y)
        png_write_row(png, &rows[static_cast<std::size_t>(y * ScreenWidth * 3)]);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    if (std::fflush(file) != 0 || std::ferror(file)) return "cannot write " + path;
    return std::nullopt;
}

std::optional<Page> readPagePng(const std::string& path, std::string* error) {
    auto fail = [&](std::string message) -> std::optional<Page> {
        if (error) *error = std::move(message);
        return std::nullopt;
    };
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return fail(path + ": " + image.message);
    image.format = PNG_FORMAT_RGB;
    if (image.width != ScreenWidth || image.height != ScreenHeight) {
        png_image_free(&image);
        return fail(path + ": not 320 x 200");
    }
    std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr))
        return fail(path + ": " + image.message);
    Page page{};
    for (std::size_t i = 0; i < page.size(); ++i) {
        int found = -1;
        for (int colour = 0; colour < 16 && found < 0; ++colour) {
            const Rgb c = paletteColour(colour);
            if (c.r == rgb[i * 3] && c.g == rgb[i * 3 + 1] && c.b == rgb[i * 3 + 2]) found = colour;
        }
        if (found < 0)
            return fail(path + ": pixel " + std::to_string(i) + " is not a palette colour");
        page[i] = static_cast<std::uint8_t>(found);
    }
    return page;
}

}  // namespace rays
