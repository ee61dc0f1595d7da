#include "sdl/surface_canvas.h"

namespace rays {

SurfaceCanvas::~SurfaceCanvas() {
    if (conversion_) SDL_FreeSurface(conversion_);
}

std::optional<WindowCanvas::Frame> SurfaceCanvas::begin() {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (!surface || surface->w <= 0 || surface->h <= 0) return std::nullopt;
    if (surface != surface_ || surface->w != width_ || surface->h != height_) {
        surface_ = surface;
        width_ = surface->w;
        height_ = surface->h;
        if (conversion_) SDL_FreeSurface(conversion_);
        conversion_ = nullptr;
        if (surface->format->BytesPerPixel != 4) {
            conversion_ = SDL_CreateRGBSurfaceWithFormat(0, surface->w, surface->h, 32,
                                                         SDL_PIXELFORMAT_XRGB8888);
            if (!conversion_) {
                // Forgetting the surface makes the next begin enter this branch and try again.
                surface_ = nullptr;
                return std::nullopt;
            }
        }
        SDL_FillRect(target(), nullptr, SDL_MapRGB(target()->format, 0, 0, 0));
    }
    SDL_Surface* canvas = target();
    if (SDL_MUSTLOCK(canvas)) SDL_LockSurface(canvas);
    return Frame{static_cast<std::uint32_t*>(canvas->pixels), canvas->pitch, width_, height_,
                 canvas->format};
}

void SurfaceCanvas::end() {
    SDL_Surface* canvas = target();
    if (SDL_MUSTLOCK(canvas)) SDL_UnlockSurface(canvas);
    if (conversion_) SDL_BlitSurface(conversion_, nullptr, surface_, nullptr);
    SDL_UpdateWindowSurface(window_);
}

}  // namespace rays
