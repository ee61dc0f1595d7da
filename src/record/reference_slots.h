#pragma once

#include <array>
#include <cstdint>

#include "seam/page.h"

namespace rays {

// Which of a video's eight reference pictures each frame is predicted from,
// and which one keeps it: AV1 (and VP9) decoders hold eight, but an encoder
// left to itself predicts from the last few frames only. The animation shows
// six pages over and over, so the page on view came last six frames back, a
// reference the encoder would not keep; here every page seen lately keeps a
// slot, and a frame that shows one again is coded from it, a copy of a few
// dozen bytes where a lossless frame of new dots takes some ten thousand.
//
// The video is lossless, so a slot holds exactly the page coded into it.
class ReferenceSlots {
public:
    static constexpr int Count = 8;
    // The most slots a new frame is predicted from: the frames before it,
    // the newest first, which the drawing's next bar most resembles.
    static constexpr int MostSources = 3;

    enum class Kind : std::uint8_t {
        // A key frame: decodable alone, and it fills every slot.
        Key,
        // The page that `slot` holds: coded from it, no slot changes.
        Repeat,
        // A page no slot holds: coded from `sources` into `slot`, which
        // held the page seen least lately.
        New,
    };

    struct Plan {
        Kind kind;
        int slot;
        std::array<int, MostSources> sources{};
        int sourceCount = 0;
    };

    enum class Frame : std::uint8_t { Any, Key };

    // The plan for the next frame, showing `page`; the slots then hold what
    // the decoder's will once it has decoded the frame.
    Plan place(const Page& page, Frame frame);

private:
    std::array<Page, Count> pages_{};
    std::array<bool, Count> filled_{};
    // The frame count when each slot was last shown, for the least lately.
    std::array<std::uint64_t, Count> shown_{};
    std::uint64_t frames_ = 0;
    int last_ = 0;  // the slot of the page on view
};

}  // namespace rays
