#pragma once

#include <SDL.h>

#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "neutral/picture_backend.h"
#include "neutral/picture_fit.h"
#include "neutral/picture_scaler.h"
#include "sdl/sdl_keys.h"

namespace rays {

// The visible page in a desktop window, through SDL2. The page is scaled on
// the CPU (PictureScaler) straight into a canvas of the window's size in real
// pixels:
// - on X11, the window surface itself, the display server's shared-memory
//   image, which SDL hands over as it stands: the cheapest way there;
// - elsewhere (Wayland, KMS), a streaming texture of the renderer's output
//   size, copied 1:1, because a window surface there is sized in points and
//   would be blurred on a high-DPI screen.
//
// Presenting never waits for the display's refresh: the platform calls pump()
// from its waits and polls, and a changed page is presented as RefreshPacing
// says, and not at all while the window is minimised or hidden. Between
// pumps the platform sleeps on the X connection, when there is one.
class SdlPicture final : public PictureBackend {
public:
    // Opens the window, or returns null with the reason in `why` when no
    // graphical display can show it.
    static std::unique_ptr<SdlPicture> open(std::string& why);
    ~SdlPicture() override;

    void show(const Page& visible) override;
    void pump() override;
    bool ownsKeyboard() const override { return true; }
    std::optional<KeyString> takeKey() override;
    std::optional<Clock::time_point> nextPresentDue() const override;
    int eventDescriptor() const override { return connection_; }
    bool eventsQueued() override;

private:
    enum class Canvas { WindowSurface, RendererTexture };
    struct Frame {
        std::uint32_t* pixels;
        int pitch;
    };

    SdlPicture() = default;
    bool createWindow(std::string& why, Canvas canvas);
    void present();
    // Locks the canvas for one frame, refitted to the window's current size;
    // nothing when the window has no area.
    std::optional<Frame> beginFrame();
    void endFrame();
    void refit(int width, int height, const SDL_PixelFormat& format);
    bool hidden() const;

    SDL_Window* window_ = nullptr;
    int connection_ = -1;  // the X server's socket; -1 under other drivers
    Canvas canvas_ = Canvas::WindowSurface;
    SDL_Surface* surface_ = nullptr;     // the window's, as last fitted
    SDL_Surface* conversion_ = nullptr;  // 32-bit stand-in when the window's is not
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    SDL_PixelFormat* textureFormat_ = nullptr;
    int canvasWidth_ = 0, canvasHeight_ = 0;
    std::optional<PictureScaler> scaler_;

    const Page* visible_ = nullptr;
    RefreshPacing pacing_{std::chrono::microseconds(16667)};

    SdlKeyDecoder keyDecoder_;
    std::deque<KeyString> keys_;
};

}  // namespace rays
