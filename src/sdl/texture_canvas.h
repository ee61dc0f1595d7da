#pragma once

#include <memory>

#include "sdl/window_canvas.h"

namespace rays {

// A streaming texture of the renderer's output size, copied 1:1 onto the window. A locked
// texture need not hold its old pixels, so the whole of it is cleared every frame.
class TextureCanvas final : public WindowCanvas {
public:
    // The renderer, its texture at the window's present size and the texture's pixel layout,
    // or null with the reason in `why`; a failure part way leaves the window without a
    // renderer, as it was.
    static std::unique_ptr<TextureCanvas> open(SDL_Window* window, Uint32 format, std::string& why);
    ~TextureCanvas() override;
    TextureCanvas(const TextureCanvas&) = delete;
    TextureCanvas& operator=(const TextureCanvas&) = delete;

    std::optional<Frame> begin() override;
    void end() override;

private:
    explicit TextureCanvas(Uint32 format) : formatName_(format) {}
    // Makes the texture match the renderer's output size; false when it cannot.
    bool fitTexture();

    Uint32 formatName_;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    SDL_PixelFormat* format_ = nullptr;
    int width_ = 0, height_ = 0;
};

}  // namespace rays
