#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "terminal/frame_sender.h"
#include "terminal/page_memo.h"
#include "terminal/pixel_picture.h"

namespace rays {

// The frames of a picture drawn in the terminal's own pixels. Each page is
// scaled and encoded once, the first time it is shown; while the rays are
// drawn every picture is new and is encoded as it comes, at most once per
// refresh (a frame is asked for only when one is due).
//
// A new placement (the terminal was resized) takes effect with the next
// frame, never while one is part way out, and makes everything afresh.
class PixelFrames : public FrameSource {
public:
    // Where the picture goes; none: the terminal is too small, and shows
    // only black.
    void place(std::optional<PixelPlacement> placement);
    // The newest picture, named by `stamp` (see PageMemo); it must stay put
    // until the next call.
    void show(const Page& page, PageStamp stamp = NoStamp) {
        page_ = &page;
        stamp_ = stamp;
    }
    void forceFullRedraw() override { redraw_ = true; }

protected:
    static constexpr std::size_t PageSlots = 8;

    // Something changed since the last frame: the placement, or the screen.
    bool takeRedraw();
    // Appends the clear that a redraw starts with.
    static void appendClear(std::string& out);

    const Page* page_ = nullptr;
    PageStamp stamp_ = NoStamp;
    std::optional<PixelPlacement> placement_;
    PageMemo memo_{PageSlots};
    ScaledPicture scaled_;

private:
    std::optional<PixelPlacement> wanted_;
    bool redraw_ = true;
};

// A sixel of the page at the picture's cell for each refresh that shows a
// new page: the terminal keeps no pictures to switch between.
class SixelFrames final : public PixelFrames {
public:
    SixelFrames() { sixels_.resize(PageSlots); }
    std::string_view nextFrame() override;

private:
    std::vector<std::string> sixels_;  // per slot: the cursor move and the sixel
    std::string cleared_;              // the clear and a sixel
    std::uint64_t shown_ = 0;
};

// kitty's graphics: one image whose frames are the pages, each sent once;
// then a refresh switches frames.
class KittyFrames final : public PixelFrames {
public:
    std::string_view nextFrame() override;

private:
    static void appendSwitch(std::string& out, int frame);
    std::string_view switchTo(int frame);

    std::string out_;
    std::array<std::string, PageSlots> switches_;  // per frame: the switch to it
    int framesMade_ = 0;                           // frame n holds slot n - 1's page
    int current_ = 0;                              // the frame shown; 0 when there is no image
    bool stopped_ = false;
};

}  // namespace rays
