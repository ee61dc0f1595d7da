#include "sdl/sdl_picture.h"

#include <SDL_syswm.h>

#include <cstdlib>
#include <cstring>

#include "seam/program_end.h"

namespace rays {

std::unique_ptr<SdlPicture> SdlPicture::open(std::string& why) {
    // The program ends itself on SIGINT and SIGTERM; SDL must not turn them
    // into a quit event behind its back.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    // Never hold the program's loop waiting for a vertical refresh.
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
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
    const bool x11 = driver && std::strcmp(driver, "x11") == 0;
    if (x11) {
        // The window surface should stay the X server's own shared-memory
        // image, not become a texture of a (possibly software) GL renderer:
        // the picture is already scaled when it gets there.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    }
    std::unique_ptr<SdlPicture> picture(new SdlPicture());
    if (!picture->createWindow(why, x11 ? Canvas::WindowSurface : Canvas::RendererTexture))
        return nullptr;
    return picture;
}

bool SdlPicture::createWindow(std::string& why, Canvas canvas) {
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
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo wm;
    SDL_VERSION(&wm.version);
    if (SDL_GetWindowWMInfo(window_, &wm) == SDL_TRUE && wm.subsystem == SDL_SYSWM_X11)
        connection_ = ConnectionNumber(wm.info.x11.display);
#endif
    SDL_DisplayMode mode;
    if (SDL_GetCurrentDisplayMode(SDL_GetWindowDisplayIndex(window_), &mode) == 0 &&
        mode.refresh_rate > 0)
        pacing_.setInterval(std::chrono::microseconds(1000000 / mode.refresh_rate));
    canvas_ = canvas;
    if (canvas_ == Canvas::RendererTexture) {
        renderer_ = SDL_CreateRenderer(window_, -1, 0);
        textureFormat_ = SDL_AllocFormat(SDL_PIXELFORMAT_XRGB8888);
        if (!renderer_ || !textureFormat_) canvas_ = Canvas::WindowSurface;
    }
    // Black at once, before the first page arrives.
    if (!beginFrame()) {
        why = std::string("cannot draw into the window: ") + SDL_GetError();
        return false;
    }
    endFrame();
    return true;
}

void SdlPicture::refit(int width, int height, const SDL_PixelFormat& format) {
    canvasWidth_ = width;
    canvasHeight_ = height;
    std::array<std::uint32_t, 16> palette{};
    for (int colour = 0; colour < 16; ++colour) {
        const Rgb c = paletteColour(colour);
        palette[static_cast<std::size_t>(colour)] = SDL_MapRGB(&format, c.r, c.g, c.b);
    }
    scaler_.emplace(palette);
    scaler_->fit(fitPicture(width, height));
}

std::optional<SdlPicture::Frame> SdlPicture::beginFrame() {
    void* pixels = nullptr;
    int pitch = 0;
    if (canvas_ == Canvas::RendererTexture) {
        int width = 0, height = 0;
        if (SDL_GetRendererOutputSize(renderer_, &width, &height) != 0 || width <= 0 || height <= 0)
            return std::nullopt;
        if (!texture_ || width != canvasWidth_ || height != canvasHeight_) {
            if (texture_) SDL_DestroyTexture(texture_);
            texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_XRGB8888,
                                         SDL_TEXTUREACCESS_STREAMING, width, height);
            if (!texture_) return std::nullopt;
            refit(width, height, *textureFormat_);
        }
        // A locked texture need not hold its old pixels: the border is
        // drawn every frame.
        if (SDL_LockTexture(texture_, nullptr, &pixels, &pitch) != 0) return std::nullopt;
        std::memset(pixels, 0, static_cast<std::size_t>(pitch) * static_cast<std::size_t>(height));
        return Frame{static_cast<std::uint32_t*>(pixels), pitch};
    }

    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (!surface || surface->w <= 0 || surface->h <= 0) return std::nullopt;
    if (surface != surface_ || surface->w != canvasWidth_ || surface->h != canvasHeight_) {
        surface_ = surface;
        if (conversion_) SDL_FreeSurface(conversion_);
        conversion_ = nullptr;
        if (surface->format->BytesPerPixel != 4) {
            conversion_ = SDL_CreateRGBSurfaceWithFormat(0, surface->w, surface->h, 32,
                                                         SDL_PIXELFORMAT_XRGB8888);
            if (!conversion_) return std::nullopt;
        }
        SDL_Surface* target = conversion_ ? conversion_ : surface_;
        refit(surface->w, surface->h, *target->format);
        // The surface keeps its pixels from frame to frame: the black border
        // is drawn once per size.
        SDL_FillRect(target, nullptr, SDL_MapRGB(target->format, 0, 0, 0));
    }
    SDL_Surface* target = conversion_ ? conversion_ : surface_;
    if (SDL_MUSTLOCK(target)) SDL_LockSurface(target);
    return Frame{static_cast<std::uint32_t*>(target->pixels), target->pitch};
}

void SdlPicture::endFrame() {
    if (canvas_ == Canvas::RendererTexture) {
        SDL_UnlockTexture(texture_);
        SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
        SDL_RenderPresent(renderer_);
        return;
    }
    SDL_Surface* target = conversion_ ? conversion_ : surface_;
    if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
    if (conversion_) SDL_BlitSurface(conversion_, nullptr, surface_, nullptr);
    SDL_UpdateWindowSurface(window_);
}

SdlPicture::~SdlPicture() {
    if (conversion_) SDL_FreeSurface(conversion_);
    if (texture_) SDL_DestroyTexture(texture_);
    if (textureFormat_) SDL_FreeFormat(textureFormat_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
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

bool SdlPicture::hidden() const {
    return (SDL_GetWindowFlags(window_) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) != 0;
}

std::optional<SdlPicture::Clock::time_point> SdlPicture::nextPresentDue() const {
    if (!visible_ || hidden()) return std::nullopt;
    return pacing_.nextDue();
}

bool SdlPicture::eventsQueued() {
    // Pumping moves whatever Xlib has read from the socket (during a present's
    // sync, say) into SDL's queue, where a peek finds it.
    SDL_PumpEvents();
    return SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0;
}

void SdlPicture::pump() {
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
    if (hidden()) return;
    if (pacing_.due(Clock::now())) present();
}

void SdlPicture::present() {
    const auto frame = beginFrame();
    if (!frame) return;
    scaler_->draw(*visible_, frame->pixels, frame->pitch);
    endFrame();
}

}  // namespace rays
