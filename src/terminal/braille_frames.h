#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "terminal/braille_picture.h"
#include "terminal/frame_sender.h"
#include "terminal/page_memo.h"
#include "terminal/terminal_frame_writer.h"

namespace rays {

// The braille picture's frames, each made once. The cells of every page are
// rendered the first time it is shown, and the bytes that bring the terminal
// from one page to another the first time it goes between the two, so that
// once the animation has gone round, a refresh at any speed is a look-up and
// the bytes already made. The start speed goes between six pairs of pages;
// faster speeds skip pages, and go between a few more.
class BrailleFrames final : public FrameSource {
public:
    explicit BrailleFrames(TerminalColours colours = TerminalColours::Sixteen) : writer_(colours) {
        between_.reserve(MostPairs);  // never moves, so a frame in flight stays put
    }

    // A new size makes every frame made so far stale; it takes effect with
    // the next frame, never while one is part way out.
    void setTerminalSize(TerminalSize size) { wantedSize_ = size; }
    // The newest picture, named by `stamp` (see PageMemo); it must stay put
    // until the next call.
    void show(const Page& page, PageStamp stamp = NoStamp) {
        page_ = &page;
        stamp_ = stamp;
    }

    std::string_view nextFrame() override;
    void forceFullRedraw() override { shown_ = 0; }

private:
    // Every page the animation has, and a couple more for the drawing.
    static constexpr std::size_t PageSlots = 8;
    // Every pair of the six pages either way, and each page drawn afresh.
    static constexpr std::size_t MostPairs = 48;

    struct Between {
        std::uint64_t from = 0;  // 0: a full redraw
        std::uint64_t to = 0;
        std::uint64_t lastUse = 0;
        std::string bytes;
    };
    const std::string& bytesBetween(std::uint64_t from, std::size_t fromSlot, std::uint64_t to,
                                    std::size_t toSlot);

    BrailleFrameWriter writer_;
    PageMemo memo_{PageSlots};
    std::vector<CellGrid> grids_ = std::vector<CellGrid>(PageSlots);
    std::vector<Between> between_;
    std::uint64_t uses_ = 0;
    TerminalSize size_;
    TerminalSize wantedSize_;
    const Page* page_ = nullptr;
    PageStamp stamp_ = NoStamp;
    std::uint64_t shown_ = 0;  // the page the terminal shows; 0: unknown
    std::size_t shownSlot_ = 0;
};

}  // namespace rays
