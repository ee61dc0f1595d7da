#pragma once

#include "sdl/window_canvas.h"

namespace rays {

// The window's own surface, or a 32-bit stand-in blitted onto it when the window's pixels are
// not 32-bit. The surface keeps its pixels from frame to frame, so the black border is drawn
// once per size.
class SurfaceCanvas final : public WindowCanvas {
public:
    explicit SurfaceCanvas(SDL_Window* window) : window_(window) {}
    ~SurfaceCanvas() override;
    SurfaceCanvas(const SurfaceCanvas&) = delete;
    SurfaceCanvas& operator=(const SurfaceCanvas&) = delete;

    std::optional<Frame> begin() override;
    void end() override;

private:
    SDL_Surface* target() const { return conversion_ ? conversion_ : surface_; }

    SDL_Window* window_;
    SDL_Surface* surface_ = nullptr;     // the window's, as last seen
    SDL_Surface* conversion_ = nullptr;  // 32-bit stand-in when the window's is not
    int width_ = 0, height_ = 0;
};

}  // namespace rays
