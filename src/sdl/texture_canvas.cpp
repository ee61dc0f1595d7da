/*
 * Carries each frame through a locked texture: begin refits and locks it, the caller draws, and
 * end unlocks, copies and presents it. Only a begin that returned a frame may be followed by end.
 */
#include "sdl/texture_canvas.h"

#include <cstring>

namespace rays {

std::unique_ptr<TextureCanvas> TextureCanvas::open(SDL_Window* window, Uint32 format,
                                                   std::string& why) {
    std::unique_ptr<TextureCanvas> canvas(new TextureCanvas(format));
    canvas->renderer_ = SDL_CreateRenderer(window, -1, 0);
    if (canvas->renderer_) canvas->format_ = SDL_AllocFormat(format);
    if (!canvas->renderer_ || !canvas->format_ || !canvas->fitTexture()) {
        why = std::string("no renderer texture: ") + SDL_GetError();
        return nullptr;  // the destructor takes the renderer away again
    }
    return canvas;
}

// The texture goes before its renderer, since destroying a renderer also frees its textures.
TextureCanvas::~TextureCanvas() {
    if (texture_) SDL_DestroyTexture(texture_);
    if (format_) SDL_FreeFormat(format_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
}

bool TextureCanvas::fitTexture() {
    int width = 0, height = 0;
    if (SDL_GetRendererOutputSize(renderer_, &width, &height) != 0 || width <= 0 || height <= 0)
        return false;
    if (texture_ && width == width_ && height == height_) return true;
    if (texture_) SDL_DestroyTexture(texture_);
    texture_ =
        SDL_CreateTexture(renderer_, formatName_, SDL_TEXTUREACCESS_STREAMING, width, height);
    // After a failed creation the size is 0 by 0 and the texture null, so the next begin tries
    // again.
    width_ = texture_ ? width : 0;
    height_ = texture_ ? height : 0;
    return texture_ != nullptr;
}

std::optional<WindowCanvas::Frame> TextureCanvas::begin() {
    if (!fitTexture()) return std::nullopt;
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture_, nullptr, &pixels, &pitch) != 0) return std::nullopt;
    // Pitch counts bytes per row, padding included: 4096 by 768 rows clears 3145728 bytes.
    std::memset(pixels, 0, static_cast<std::size_t>(pitch) * static_cast<std::size_t>(height_));
    return Frame{static_cast<std::uint32_t*>(pixels), pitch, width_, height_, format_};
}

void TextureCanvas::end() {
    // Unlocking hands the written pixels to SDL, so it precedes the copy.
    SDL_UnlockTexture(texture_);
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    SDL_RenderPresent(renderer_);
}

}  // namespace rays
