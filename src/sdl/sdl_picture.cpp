#include "sdl/sdl_picture.h"

#include <SDL_syswm.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "icon/window_icon.h"

#include "seam/program_end.h"
#include "wayland/wayland_guard.h"
#include "x11/display_guard.h"

namespace rays {

namespace {
// How long a display that took the connection may stay silent before the program gives up
// on it.
constexpr std::chrono::seconds DisplayPatience{3};

bool isSet(const char* variable) { return variable && *variable; }
}  // namespace

std::unique_ptr<SdlPicture> SdlPicture::open(std::string& why, const WindowOptions& options) {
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
    if (!isSet(requestedDriver) && !isSet(wayland)) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11,kmsdrm");
    const char* display = std::getenv("DISPLAY");
    // SDL tries X11 before Wayland. It crashes inside its start-up on a
    // Wayland display that offers no seat, so that one is asked first, as a
    // silent X server is; an X display beside it may still show the window.
    const bool mayUseWayland =
        isSet(requestedDriver) ? std::strcmp(requestedDriver, "wayland") == 0 : isSet(wayland);
    if (mayUseWayland) {
        if (auto problem = waylandDisplayProblem(isSet(wayland) ? wayland : "", DisplayPatience)) {
            if (isSet(requestedDriver) || !isSet(display)) {
                why = "no graphical display: " + *problem;
                return nullptr;
            }
            SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
        }
    }
    const bool mayUseX11 = !isSet(requestedDriver) || std::strcmp(requestedDriver, "x11") == 0;
    if (mayUseX11 && isSet(display) &&
        probeDisplay(display, DisplayPatience) == DisplayAnswer::Silent) {
        why = std::string("the display ") + display +
              " took the connection but did not answer in " +
              std::to_string(DisplayPatience.count()) + " s";
        return nullptr;
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        why = std::string("no graphical display: ") + SDL_GetError();
        return nullptr;
    }
    // With no display server SDL quietly falls back to drivers that show
    // nothing to anyone; those count only when asked for by name.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* requested = requestedDriver;
    const bool invisible =
        driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0 ||
                   std::strcmp(driver, "evdev") == 0);
    if (invisible && !(requested && *requested)) {
        why = std::string("no graphical display (SDL found only its invisible '") + driver +
              "' video driver; is DISPLAY or WAYLAND_DISPLAY set?)";
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    const bool x11 = driver && std::strcmp(driver, "x11") == 0;
    if (x11) {
        endOnLostDisplay();
        // The window surface should stay the X server's own shared-memory
        // image, not become a texture of a (possibly software) GL renderer:
        // the picture is already scaled when it gets there.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    }
    std::unique_ptr<SdlPicture> picture(new SdlPicture(options));
    if (options.host != HostWindow::Own) {
        if (!x11) {
            why = std::string("drawing into another program's window needs X11, not '") +
                  (driver ? driver : "") + "'";
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            return nullptr;
        }
        if (!picture->enterHostWindow(why)) return nullptr;
        return picture;
    }
    if (!picture->createWindow(why, x11 ? CanvasKind::WindowSurface : CanvasKind::RendererTexture))
        return nullptr;
    return picture;
}

bool SdlPicture::enterHostWindow(std::string& why) {
    unsigned long id = options_.hostId;
    if (options_.host == HostWindow::Root) id = rootWindowOf(nullptr);
    if (id == 0) {
        why = "cannot find the screen's root window";
        return false;
    }
    window_ = SDL_CreateWindowFrom(reinterpret_cast<const void*>(static_cast<std::uintptr_t>(id)));
    if (!window_) {
        why = "cannot draw into window " + std::to_string(id) + ": " + SDL_GetError();
        return false;
    }
    host_ = id;
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo wm;
    SDL_VERSION(&wm.version);
    if (SDL_GetWindowWMInfo(window_, &wm) == SDL_TRUE && wm.subsystem == SDL_SYSWM_X11) {
        connection_ = ConnectionNumber(wm.info.x11.display);
        watchHostWindow(wm.info.x11.display, id);
    }
    // The raw events, for the window's end, which SDL does not pass on.
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
#endif
    SDL_DisplayMode mode;
    if (SDL_GetCurrentDisplayMode(SDL_GetWindowDisplayIndex(window_), &mode) == 0 &&
        mode.refresh_rate > 0)
        pacing_.setInterval(std::chrono::microseconds(1000000 / mode.refresh_rate));
    canvas_ = openWindowCanvas(window_, CanvasKind::WindowSurface, why);
    return canvas_ != nullptr;
}

namespace {
// The same picture the desktop's launcher shows: the meeting point of the
// rays, made from the core's own pages at build time.
void setWindowIcon(SDL_Window* window) {
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<std::uint8_t*>(WindowIconRgba.data()), WindowIconSize, WindowIconSize, 32,
        WindowIconSize * 4, SDL_PIXELFORMAT_RGBA32);
    if (!icon) return;  // a window without an icon is still a window
    SDL_SetWindowIcon(window, icon);
    SDL_FreeSurface(icon);
}
}  // namespace

bool SdlPicture::createWindow(std::string& why, CanvasKind canvas) {
    SDL_Rect usable{0, 0, 1024, 768};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) SDL_GetDisplayBounds(0, &usable);
    const WindowSize size = openingWindowSize(usable.w, usable.h);
    // Full screen from the start still gets the windowed size, for the way back.
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options_.start == StartMode::FullScreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window_ = SDL_CreateWindow("rays", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.width,
                               size.height, flags);
    if (!window_) {
        why = std::string("cannot open a window: ") + SDL_GetError();
        return false;
    }
    SDL_SetWindowMinimumSize(window_, 320, 240);
    setWindowIcon(window_);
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
    showPointerUnlessFullScreen();
    canvas_ = openWindowCanvas(window_, canvas, why);
    return canvas_ != nullptr;
}

void SdlPicture::setTitle(std::string_view title) {
    // The title of another program's window is that program's.
    if (host_ != 0) return;
    SDL_SetWindowTitle(window_, std::string(title).c_str());
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo wm;
    SDL_VERSION(&wm.version);
    if (SDL_GetWindowWMInfo(window_, &wm) == SDL_TRUE && wm.subsystem == SDL_SYSWM_X11)
        setX11Title(wm.info.x11.display, wm.info.x11.window, title);
#endif
}

void SdlPicture::toggleFullScreen() {
    const bool fullScreen = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
    // A window manager may refuse; the window then stays as it is.
    SDL_SetWindowFullscreen(window_, fullScreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    showPointerUnlessFullScreen();
    pacing_.redrawNow();
}

void SdlPicture::showPointerUnlessFullScreen() {
    const bool fullScreen = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
    SDL_ShowCursor(fullScreen ? SDL_DISABLE : SDL_ENABLE);
}

void SdlPicture::refit(const WindowCanvas::Frame& frame) {
    if (scaler_ && frame.width == canvasWidth_ && frame.height == canvasHeight_ &&
        frame.format->format == canvasFormat_)
        return;
    canvasWidth_ = frame.width;
    canvasHeight_ = frame.height;
    canvasFormat_ = frame.format->format;
    std::array<std::uint32_t, 16> palette{};
    for (int colour = 0; colour < 16; ++colour) {
        const Rgb c = paletteColour(colour);
        palette[static_cast<std::size_t>(colour)] = SDL_MapRGB(frame.format, c.r, c.g, c.b);
    }
    scaler_.emplace(palette);
    scaler_->fit(options_.scaling == Scaling::WholeMultiples
                     ? fitPictureInWholeMultiples(frame.width, frame.height)
                     : fitPicture(frame.width, frame.height));
}

SdlPicture::~SdlPicture() {
    canvas_.reset();
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void SdlPicture::show(const Page& visible, PageStamp /*stamp*/) {
    visible_ = &visible;
    pacing_.changed();
}

bool SdlPicture::hidden() const {
    // Another program's window is drawn into whatever SDL thinks of it: its
    // owner maps and unmaps it.
    if (host_ != 0) return false;
    return (SDL_GetWindowFlags(window_) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) != 0;
}

std::optional<SdlPicture::Clock::time_point> SdlPicture::nextDue() const {
    if (!visible_ || hidden()) return std::nullopt;
    return pacing_.nextDue();
}

std::optional<SdlPicture::Clock::time_point> SdlPicture::nextRefresh() const {
    if (hidden()) return std::nullopt;
    return pacing_.nextRefresh();
}

bool SdlPicture::eventsQueued() {
    // Pumping moves whatever Xlib has read from the socket (during a present's
    // sync, say) into SDL's queue, where a peek finds it.
    SDL_PumpEvents();
    return SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0;
}

void SdlPicture::pump(KeySink& keys) {
    if (host_ != 0) {
        pumpHostWindow();
        return;
    }
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
            case SDL_MOUSEMOTION: noticePointer(); break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEWHEEL: stirred(); break;
            case SDL_QUIT: throw ProgramEnd{};
            case SDL_WINDOWEVENT:
                switch (event.window.event) {
                    case SDL_WINDOWEVENT_EXPOSED:
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                    case SDL_WINDOWEVENT_RESTORED:
                    case SDL_WINDOWEVENT_SHOWN:
                    case SDL_WINDOWEVENT_MAXIMIZED: pacing_.redrawNow(); break;
                    default: break;
                }
                break;
            case SDL_KEYDOWN:
                // Any key at all, a lone Shift too, stirs a screensaver.
                stirred();
                if (event.key.repeat == 0 && windowCommandOf(event.key.keysym)) toggleFullScreen();
                // The decoder still sees the press, to drop any text that comes with it.
                [[fallthrough]];
            default:
                for (const KeyString& key : keyDecoder_.decode(event)) keys.keyTyped(key);
                break;
        }
    }
    if (!visible_) return;
    // Hidden, nothing is presented; the change waits for the window's return.
    if (hidden()) return;
    if (pacing_.due(Clock::now())) present();
}

void SdlPicture::present() {
    const auto frame = canvas_->begin();
    if (!frame) return;
    refit(*frame);
    scaler_->draw(*visible_, frame->pixels, frame->pitch);
    canvas_->end();
    presented(*visible_);
}

void SdlPicture::noticePointer() {
    // A window that opens or changes under a still pointer moves it within
    // the window, not on the screen; only a move on the screen of more than
    // a jolt of the desk is a person.
    constexpr int Jolt = 4;
    int x = 0, y = 0;
    SDL_GetGlobalMouseState(&x, &y);
    if (!pointerAt_) {
        pointerAt_ = {x, y};
        return;
    }
    if (std::abs(x - pointerAt_->first) > Jolt || std::abs(y - pointerAt_->second) > Jolt)
        stirred();
}

void SdlPicture::pumpHostWindow() {
    // The window's owner takes its keys and its pointer; here come only its
    // resizes, exposures and end.
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_WINDOWEVENT) {
            switch (event.window.event) {
                case SDL_WINDOWEVENT_EXPOSED:
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                case SDL_WINDOWEVENT_SHOWN: pacing_.redrawNow(); break;
                default: break;
            }
        }
#if defined(SDL_VIDEO_DRIVER_X11)
        if (event.type == SDL_SYSWMEVENT && event.syswm.msg->subsystem == SDL_SYSWM_X11) {
            const XEvent& x = event.syswm.msg->msg.x11.event;
            if (x.type == DestroyNotify && x.xdestroywindow.window == host_) hostWindowEnded();
        }
#endif
    }
    // Gone, the window ends the screensaver as it was meant to end: quietly.
    if (hostWindowGone()) throw ProgramEnd{};
    if (visible_ && pacing_.due(Clock::now())) present();
    if (hostWindowGone()) throw ProgramEnd{};
}

}  // namespace rays
