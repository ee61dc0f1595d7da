#include "platform/sdl/sdl_picture.h"

#include <cstdlib>
#include <cstring>

#include "runtime/run_time_error.h"

namespace rays {

std::unique_ptr<SdlPicture> SdlPicture::open(std::string& why) {
    // The program ends itself on SIGINT and SIGTERM; SDL must not turn them
    // into a quit event behind its back.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    // The window surface should be the display server's own shared-memory
    // image, not a texture of a (possibly software) GL renderer: the picture
    // is already scaled when it gets there.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // Without a Wayland compositor to talk to, SDL's attempt at one only
    // prints libwayland's complaint; go straight to the others.
    const char* requestedDriver = std::getenv("SDL_VIDEODRIVER");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (!(requestedDriver && *requestedDriver) && !(wayland && *wayland))
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11,kmsdrm");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        why = std::string("no graphical display: ") + SDL_GetError();
        return nullptr;
    }
    // With no display server SDL quietly falls back to drivers that show
    // nothing to anyone; those count only when asked for by name.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* requested = requestedDriver;
    const bool invisible = driver && (std::strcmp(driver, "offscreen") == 0 ||
                                      std::strcmp(driver, "dummy") == 0 ||
                                      std::strcmp(driver, "evdev") == 0);
    if (invisible && !(requested && *requested)) {
        why = std::string("no graphical display (SDL found only its invisible '") + driver +
              "' video driver; is DISPLAY or WAYLAND_DISPLAY set?)";
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    std::unique_ptr<SdlPicture> picture(new SdlPicture());
    if (!picture->createWindow(why)) return nullptr;
    return picture;
}

bool SdlPicture::createWindow(std::string& why) {
    SDL_Rect usable{0, 0, 1024, 768};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) SDL_GetDisplayBounds(0, &usable);
    const WindowSize size = openingWindowSize(usable.w, usable.h);
    window_ = SDL_CreateWindow("rays", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.width,
                               size.height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) {
        why = std::string("cannot open a window: ") + SDL_GetError();
        return false;
    }
    SDL_SetWindowMinimumSize(window_, 320, 240);
    SDL_DisplayMode mode;
    if (SDL_GetCurrentDisplayMode(SDL_GetWindowDisplayIndex(window_), &mode) == 0 &&
        mode.refresh_rate > 0)
        pacing_.setInterval(std::chrono::microseconds(1000000 / mode.refresh_rate));
    if (!prepareSurface()) {
        why = std::string("cannot draw into the window: ") + SDL_GetError();
        return false;
    }
    SDL_UpdateWindowSurface(window_);  // black at once, before the first page arrives
    return true;
}

SDL_Surface* SdlPicture::prepareSurface() {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (!surface || surface->w <= 0 || surface->h <= 0) return nullptr;
    if (surface == surface_ && surface->w == surfaceWidth_ && surface->h == surfaceHeight_)
        return conversion_ ? conversion_ : surface_;

    surface_ = surface;
    surfaceWidth_ = surface->w;
    surfaceHeight_ = surface->h;
    if (conversion_) SDL_FreeSurface(conversion_);
    conversion_ = nullptr;
    SDL_Surface* target = surface;
    if (surface->format->BytesPerPixel != 4) {
        conversion_ = SDL_CreateRGBSurfaceWithFormat(0, surface->w, surface->h, 32,
                                                     SDL_PIXELFORMAT_XRGB8888);
        if (!conversion_) return nullptr;
        target = conversion_;
    }
    std::array<std::uint32_t, 16> palette{};
    for (int colour = 0; colour < 16; ++colour) {
        const Rgb c = paletteColour(colour);
        palette[static_cast<std::size_t>(colour)] = SDL_MapRGB(target->format, c.r, c.g, c.b);
    }
    scaler_.emplace(palette);
    scaler_->fit(fitPicture(target->w, target->h));
    SDL_FillRect(target, nullptr, SDL_MapRGB(target->format, 0, 0, 0));  // the black border
    return target;
}

SdlPicture::~SdlPicture() {
    if (conversion_) SDL_FreeSurface(conversion_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void SdlPicture::show(const Page& visible) {
    visible_ = &visible;
    pacing_.changed();
}

std::optional<KeyString> SdlPicture::takeKey() {
    if (keys_.empty()) return std::nullopt;
    KeyString key = keys_.front();
    keys_.pop_front();
    return key;
}

void SdlPicture::pump(PumpContext context) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
            case SDL_QUIT:
                throw ProgramEnd{};
            case SDL_WINDOWEVENT:
                switch (event.window.event) {
                    case SDL_WINDOWEVENT_EXPOSED:
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                    case SDL_WINDOWEVENT_RESTORED:
                    case SDL_WINDOWEVENT_SHOWN:
                    case SDL_WINDOWEVENT_MAXIMIZED:
                        pacing_.redrawNow();
                        break;
                    default:
                        break;
                }
                break;
            default:
                for (const KeyString& key : keyDecoder_.decode(event)) keys_.push_back(key);
                break;
        }
    }
    if (!visible_) return;
    // Hidden, nothing is presented; the change waits for the window's return.
    if (SDL_GetWindowFlags(window_) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) return;
    if (pacing_.due(Clock::now(), context)) present();
}

void SdlPicture::present() {
    SDL_Surface* target = prepareSurface();
    if (!target) return;
    if (SDL_MUSTLOCK(target)) SDL_LockSurface(target);
    scaler_->draw(*visible_, static_cast<std::uint32_t*>(target->pixels), target->pitch);
    if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
    if (conversion_) SDL_BlitSurface(conversion_, nullptr, surface_, nullptr);
    SDL_UpdateWindowSurface(window_);
}

}  // namespace rays
