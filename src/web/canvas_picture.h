#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "picture/picture_backend.h"
#include "picture/picture_fit.h"

namespace rays {

// The visible page on the web page's canvas: 320 x 200 pixels in the palette's colours, which
// the page scales by whole device pixels where it can. The browser draws at its own refresh
// (animationFrame()); keys come from the page's events, not from here.
class CanvasPicture final : public PictureBackend {
public:
    // Null when the browser gives the page no 2D canvas.
    static std::unique_ptr<CanvasPicture> open();
    ~CanvasPicture() override;

    void show(const Page& visible, PageStamp stamp) override;
    void pump(KeySink&) override {}
    std::optional<Clock::time_point> nextDue() const override { return std::nullopt; }
    // The page's title shows the frame delay, as the window's does.
    void setTitle(std::string_view title) override;

    // At the browser's refresh: the canvas placed for the stage's size, and a changed page
    // drawn unless changes are held.
    void animationFrame();
    // While held, the canvas keeps what it shows (black at first); the page on view when the
    // hold ends is drawn at the next refresh.
    void holdChanges(bool held) { held_ = held; }

private:
    CanvasPicture() = default;
    void place();
    void present();

    const Page* visible_ = nullptr;
    bool changed_ = false;
    bool held_ = false;
    PictureRect placed_{};
    double placedRatio_ = 0;
    std::array<std::uint32_t, ScreenWidth * ScreenHeight> rgba_{};
};

}  // namespace rays
