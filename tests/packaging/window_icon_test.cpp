// The window's icon header holds the same picture as the 48 px desktop icon, in the byte
// order SDL reads as SDL_PIXELFORMAT_RGBA32.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "icon/window_icon.h"
#include "png/png_reader.h"

#ifdef RAYS_TEST_SDL
#include <SDL.h>
#endif

namespace {

// Returns the RGBA bytes of the image's first frame. On failure the result is empty, width and
// height keep the caller's values, and error is where the reader reports the reason.
std::vector<std::uint8_t> readRgba(const std::string& path, int& width, int& height,
                                   std::string& error) {
    const auto image = rays::readPngFile(path, &error);
    if (!image) return {};
    width = image->width;
    height = image->height;
    return image->frames.front().rgba;
}

// Reads four bytes from p, so p must point at the start of a whole pixel.
std::string pixelText(const std::uint8_t* p) {
    return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]) + "," +
           std::to_string(p[3]);
}

TEST(WindowIcon, IsTheDesktopIconOfItsSize) {
    int width = 0, height = 0;
    std::string error;
    const auto desktop = readRgba(RAYS_DESKTOP_ICON, width, height, error);
    ASSERT_FALSE(desktop.empty()) << error;
    ASSERT_EQ(width, rays::WindowIconSize);
    ASSERT_EQ(height, rays::WindowIconSize);
    // The loop indexes both buffers with the same i, so unequal sizes must stop the test here.
    ASSERT_EQ(desktop.size(), rays::WindowIconRgba.size());
    for (std::size_t i = 0; i < desktop.size(); i += 4) {
        // Turns a byte index into a position: at width 48, byte 200 belongs to pixel 50, which is
        // x 2, y 1.
        const int x = static_cast<int>(i / 4) % width, y = static_cast<int>(i / 4) / width;
        ASSERT_TRUE(std::equal(desktop.begin() + i, desktop.begin() + i + 4,
                               rays::WindowIconRgba.begin() + i))
            << "pixel (" << x << ", " << y << "): desktop icon " << pixelText(&desktop[i])
            << ", rays_icon.h " << pixelText(&rays::WindowIconRgba[i]);
    }
}

#ifdef RAYS_TEST_SDL
TEST(WindowIcon, ReadsBackThroughAnSdlSurface) {
    // The surface the window passes to SDL_SetWindowIcon, made over the header's bytes.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<std::uint8_t*>(rays::WindowIconRgba.data()), rays::WindowIconSize,
        rays::WindowIconSize, 32, rays::WindowIconSize * 4, SDL_PIXELFORMAT_RGBA32);
    // The surface borrows the header's bytes instead of copying them; the const_cast only
    // satisfies SDL's signature, as nothing here writes to them.
    ASSERT_NE(surface, nullptr) << SDL_GetError();
    const int centre = rays::WindowIconSize / 2;
    // Samples the top left corner, one point on the top edge, one on the left edge, and the
    // centre.
    for (int y : {0, centre}) {
        for (int x : {0, centre}) {
            const auto* bytes =
                static_cast<const std::uint8_t*>(surface->pixels) + y * surface->pitch + x * 4;
            std::uint32_t pixel = 0;
            // SDL_GetRGBA wants the pixel as a native integer, and memcpy loads it without
            // assuming the bytes are aligned.
            std::memcpy(&pixel, bytes, 4);
            std::uint8_t r, g, b, a;
            SDL_GetRGBA(pixel, surface->format, &r, &g, &b, &a);
            const std::uint8_t* expected =
                &rays::WindowIconRgba[static_cast<std::size_t>(y * rays::WindowIconSize + x) * 4];
            EXPECT_EQ(pixelText(std::array<std::uint8_t, 4>{r, g, b, a}.data()),
                      pixelText(expected))
                << "pixel (" << x << ", " << y << ")";
        }
    }
    // Frees the surface only: SDL does not release pixels it was handed.
    SDL_FreeSurface(surface);
}
#endif

}  // namespace
