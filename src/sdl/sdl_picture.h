#pragma once

#include <SDL.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "picture/picture_backend.h"
#include "picture/picture_fit.h"
#include "picture/picture_scaler.h"
#include "picture/refresh_pacing.h"
#include "picture/window_options.h"
#include "sdl/sdl_keys.h"
#include "sdl/window_canvas.h"

namespace rays {

// The visible page in a desktop window, through SDL2. The page is scaled on
// the CPU (PictureScaler) straight into a canvas of the window's size in real
// pixels (WindowCanvas): the window surface on X11, a renderer texture
// elsewhere.
//
// F11 and Alt+Enter switch between the window and the whole screen (the
// desktop's own mode, so nothing changes resolution), with the pointer hidden
// over the picture there; neither reaches the program as a key.
//
// Presenting never waits for the display's refresh: the platform calls pump()
// from its waits and polls, and a changed page is presented as RefreshPacing
// says, and not at all while the window is minimised or hidden. Between
// pumps the platform sleeps on the X connection, when there is one.
class SdlPicture final : public PictureBackend {
public:
    // Opens the window, or returns null with the reason in `why` when no
    // graphical display can show it.
    static std::unique_ptr<SdlPicture> open(std::string& why, const WindowOptions& options = {});
    ~SdlPicture() override;

    void show(const Page& visible, PageStamp stamp) override;
    void pump(KeySink& keys) override;
    std::optional<Clock::time_point> nextDue() const override;
    std::optional<Clock::time_point> nextRefresh() const override;
    int eventDescriptor() const override { return connection_; }
    // Under Wayland or KMS no descriptor of SDL's announces the window's events.
    bool eventsUnannounced() const override { return connection_ < 0; }
    bool eventsQueued() override;

    // The window's title, in UTF-8; "rays" until set.
    void setTitle(std::string_view title) override;

private:
    explicit SdlPicture(const WindowOptions& options) : options_(options) {}
    bool createWindow(std::string& why, CanvasKind canvas);
    // Draws into the window options_ names, made and owned by another program.
    bool enterHostWindow(std::string& why);
    void pumpHostWindow();
    // A pointer move over the window: a stir when the pointer really moved.
    void noticePointer();
    void toggleFullScreen();
    // The pointer shows over the window, not over the whole screen.
    void showPointerUnlessFullScreen();
    void present();
    // Fits the scaler to the canvas's size and pixel layout when either has changed.
    void refit(const WindowCanvas::Frame& frame);
    bool hidden() const;

    WindowOptions options_;
    SDL_Window* window_ = nullptr;
    std::unique_ptr<WindowCanvas> canvas_;
    int connection_ = -1;     // the X server's socket; -1 under other drivers
    unsigned long host_ = 0;  // another program's window drawn into; 0 for our own
    std::optional<std::pair<int, int>> pointerAt_;  // on the screen, when first seen
    int canvasWidth_ = 0, canvasHeight_ = 0;
    Uint32 canvasFormat_ = SDL_PIXELFORMAT_UNKNOWN;
    std::optional<PictureScaler> scaler_;

    const Page* visible_ = nullptr;
    RefreshPacing pacing_{SixtyHertz};

    SdlKeyDecoder keyDecoder_;
};

}  // namespace rays
