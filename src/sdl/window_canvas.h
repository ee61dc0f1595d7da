#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace rays {

// What the scaled picture is drawn into: a 32-bit canvas of the window's size in real pixels,
// handed to the display once a frame is drawn.
class WindowCanvas {
public:
    struct Frame {
        std::uint32_t* pixels;
        int pitch;  // bytes from one row to the next
        int width, height;
        const SDL_PixelFormat* format;  // valid until the next begin()
    };

    virtual ~WindowCanvas() = default;

    // The canvas locked for one frame at the window's current size, black outside whatever
    // the last frame of this size drew; nothing when the window has no area or the canvas
    // cannot be had.
    virtual std::optional<Frame> begin() = 0;
    // Hands the frame begun to the display.
    virtual void end() = 0;
};

enum class CanvasKind {
    // The window surface: on X11 the display server's shared-memory image, which SDL hands
    // over as it stands, the cheapest way there.
    WindowSurface,
    // A streaming texture of the renderer's output size, copied 1:1: where a window surface
    // is sized in points (Wayland, KMS) and would be blurred on a high-DPI screen.
    RendererTexture,
};

// The canvas of the kind asked for, or the window surface when a renderer texture cannot be
// set up; null, with the reason in `why`, when neither can draw. SDL forbids a window surface
// on a window with a renderer, so a texture canvas that fails takes its renderer with it.
// `textureFormat` exists so that tests can make the texture canvas fail part way.
std::unique_ptr<WindowCanvas> openWindowCanvas(SDL_Window* window, CanvasKind kind,
                                               std::string& why,
                                               Uint32 textureFormat = SDL_PIXELFORMAT_XRGB8888);

}  // namespace rays
