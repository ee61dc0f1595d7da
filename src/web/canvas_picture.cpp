#include "web/canvas_picture.h"

#include <emscripten.h>

#include <string>

#include "web/canvas_fit.h"

namespace rays {

// The page's side of each call is in web/page.js (the object raysPage).
// JavaScript, not C++: the formatter would split its operators (!== into != =).
// clang-format off
EM_JS(int, raysOpenCanvas, (), { return raysPage.openCanvas() ? 1 : 0; });
EM_JS(void, raysCloseCanvas, (), { raysPage.closeCanvas(); });
EM_JS(void, raysPutPicture, (const std::uint32_t* rgba, int width, int height), {
    raysPage.putPicture(new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4), width,
                        height);
});
EM_JS(void, raysStageSize, (int* width, int* height, double* pixelRatio), {
    const size = raysPage.stageSize();
    HEAP32[width >> 2] = size.width;
    HEAP32[height >> 2] = size.height;
    HEAPF64[pixelRatio >> 3] = size.pixelRatio;
});
EM_JS(void, raysPlaceCanvas, (int x, int y, int width, int height, double pixelRatio), {
    raysPage.placeCanvas(x, y, width, height, pixelRatio);
});
EM_JS(void, raysPageChanged, (), { raysPage.pageChanged(); });
EM_JS(void, raysSetTitle, (const char* title), { document.title = UTF8ToString(title); });
// clang-format on

namespace {

constexpr std::uint32_t rgbaOf(int colour) {
    const Rgb c = paletteColour(colour);
    return std::uint32_t{c.r} | std::uint32_t{c.g} << 8 | std::uint32_t{c.b} << 16 | 0xFF000000u;
}

// The canvas's pixels are bytes R, G, B, A in memory; WebAssembly is little-endian.
constexpr std::array<std::uint32_t, 16> Palette = [] {
    std::array<std::uint32_t, 16> table{};
    for (int colour = 0; colour < 16; ++colour) table[colour] = rgbaOf(colour);
    return table;
}();

}  // namespace

std::unique_ptr<CanvasPicture> CanvasPicture::open() {
    if (raysOpenCanvas() == 0) return nullptr;
    std::unique_ptr<CanvasPicture> picture(new CanvasPicture());
    picture->place();
    return picture;
}

CanvasPicture::~CanvasPicture() { raysCloseCanvas(); }

void CanvasPicture::show(const Page& visible, PageStamp /*stamp*/) {
    visible_ = &visible;
    changed_ = true;
    raysPageChanged();
}

void CanvasPicture::setTitle(std::string_view title) { raysSetTitle(std::string(title).c_str()); }

void CanvasPicture::animationFrame() {
    place();
    if (changed_ && !held_) present();
}

void CanvasPicture::place() {
    // Looked at every frame: a resize, a zoom, full screen or a move to a screen of another
    // pixel ratio all change the stage's size in device pixels.
    int width = 0;
    int height = 0;
    double pixelRatio = 1;
    raysStageSize(&width, &height, &pixelRatio);
    const PictureRect rect = alignCanvas(fitCanvas(width, height), pixelRatio);
    if (rect == placed_ && pixelRatio == placedRatio_) return;
    placed_ = rect;
    placedRatio_ = pixelRatio;
    raysPlaceCanvas(rect.x, rect.y, rect.width, rect.height, pixelRatio);
}

void CanvasPicture::present() {
    changed_ = false;
    if (!visible_) return;
    for (std::size_t i = 0; i < rgba_.size(); ++i) rgba_[i] = Palette[(*visible_)[i] & 15];
    raysPutPicture(rgba_.data(), ScreenWidth, ScreenHeight);
}

}  // namespace rays
