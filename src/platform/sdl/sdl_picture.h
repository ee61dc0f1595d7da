#pragma once

#include <SDL.h>

#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "platform/picture_backend.h"
#include "platform/sdl/picture_fit.h"
#include "platform/sdl/picture_scaler.h"
#include "platform/sdl/sdl_keys.h"

namespace rays {

// The visible page in a desktop window, through SDL2's window surface: the
// page is scaled on the CPU (PictureScaler) straight into the surface, and
// SDL hands it to the display server (through shared memory on X11).
//
// Presenting never waits for the display's refresh: the platform calls pump()
// from its waits and polls, and a changed page is presented as RefreshPacing
// says, and not at all while the window is minimised or hidden.
class SdlPicture final : public PictureBackend {
public:
    // Opens the window, or returns null with the reason in `why` when no
    // graphical display can show it.
    static std::unique_ptr<SdlPicture> open(std::string& why);
    ~SdlPicture() override;

    void show(const Page& visible) override;
    void pump(PumpContext context) override;
    bool ownsKeyboard() const override { return true; }
    std::optional<KeyString> takeKey() override;
    Clock::duration pumpInterval() const override { return std::chrono::milliseconds(4); }

private:
    SdlPicture() = default;
    bool createWindow(std::string& why);
    void present();
    // The surface to draw into, fitted to the window's current size; null
    // when the window has no area.
    SDL_Surface* prepareSurface();

    SDL_Window* window_ = nullptr;
    SDL_Surface* surface_ = nullptr;      // the window's, as last fitted
    SDL_Surface* conversion_ = nullptr;   // 32-bit stand-in when the window's is not
    int surfaceWidth_ = 0, surfaceHeight_ = 0;
    std::optional<PictureScaler> scaler_;

    const Page* visible_ = nullptr;
    RefreshPacing pacing_{std::chrono::microseconds(16667)};

    SdlKeyDecoder keyDecoder_;
    std::deque<KeyString> keys_;
};

}  // namespace rays
