#include "sdl/window_canvas.h"

#include <gtest/gtest.h>

#include <string>

namespace rays {
namespace {

// A window of SDL's offscreen driver: it has a window surface of its own and a software
// renderer, and needs no display.
class OffscreenWindow : public testing::Test {
protected:
    void SetUp() override {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        // Else SDL makes the window surface from a renderer texture of its own, a renderer
        // that SDL_GetRenderer would show.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        // SDL's own renderer on the CPU, not a GL driver's, which may differ from machine to
        // machine and keeps allocations past the end of the test.
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        window_ = SDL_CreateWindow("canvas test", 0, 0, 640, 480, SDL_WINDOW_RESIZABLE);
        ASSERT_NE(window_, nullptr) << SDL_GetError();
    }
    void TearDown() override {
        canvas_.reset();
        if (window_) SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    // Begins and ends one frame, checking that it covers the window and is black throughout.
    void expectBlackFrameOfSize(int width, int height) {
        const auto frame = canvas_->begin();
        ASSERT_TRUE(frame) << SDL_GetError();
        EXPECT_EQ(frame->width, width);
        EXPECT_EQ(frame->height, height);
        int lit = 0;
        for (int y = 0; y < frame->height; ++y) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(
                reinterpret_cast<const std::uint8_t*>(frame->pixels) + y * frame->pitch);
            for (int x = 0; x < frame->width; ++x) lit += (row[x] & 0xFFFFFF) != 0;
        }
        EXPECT_EQ(lit, 0) << "pixels not black in a fresh " << width << " x " << height << " frame";
        canvas_->end();
    }

    SDL_Window* window_ = nullptr;
    std::unique_ptr<WindowCanvas> canvas_;
    std::string why_;
};

TEST_F(OffscreenWindow, EitherCanvasCoversTheWindowInBlackAndFollowsItsSize) {
    for (const CanvasKind kind : {CanvasKind::WindowSurface, CanvasKind::RendererTexture}) {
        SCOPED_TRACE(kind == CanvasKind::WindowSurface ? "window surface" : "renderer texture");
        SDL_SetWindowSize(window_, 640, 480);
        canvas_ = openWindowCanvas(window_, kind, why_);
        ASSERT_NE(canvas_, nullptr) << why_;
        EXPECT_EQ(SDL_GetRenderer(window_) != nullptr, kind == CanvasKind::RendererTexture);
        expectBlackFrameOfSize(640, 480);
        SDL_SetWindowSize(window_, 1000, 600);
        expectBlackFrameOfSize(1000, 600);
        canvas_.reset();
        EXPECT_EQ(SDL_GetRenderer(window_), nullptr) << "the canvas left its renderer behind";
    }
}

TEST_F(OffscreenWindow, ATextureCanvasThatFailsPartWayLeavesNoRendererForTheSurface) {
    // SDL makes a renderer and a texture of a FOURCC layout, but no SDL_PixelFormat for it:
    // the renderer exists by the time the texture canvas gives up.
    canvas_ = openWindowCanvas(window_, CanvasKind::RendererTexture, why_, SDL_PIXELFORMAT_YV12);
    ASSERT_NE(canvas_, nullptr) << why_;
    EXPECT_EQ(SDL_GetRenderer(window_), nullptr)
        << "the window surface is in use on a window that still has a renderer";
    expectBlackFrameOfSize(640, 480);
}

}  // namespace
}  // namespace rays
