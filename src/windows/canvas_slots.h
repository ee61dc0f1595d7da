#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "seam/page.h"

namespace rays {

// Which of a few canvases holds the scaled picture of which page. The
// animation comes round to the same six pages again and again: a page that a
// canvas holds already is copied to the window as it was scaled before, and
// only a page new to every canvas is scaled again, onto the one shown least
// recently (an empty one first, in order, so canvases can be made as they are
// first needed).
class CanvasSlots {
public:
    struct Choice {
        std::size_t slot;
        // False: the slot is taken for the page now, and the caller draws it.
        bool holdsPage;
    };

    static constexpr std::size_t MostSlots = 8;

    // `count` slots, at least one and at most MostSlots.
    explicit CanvasSlots(std::size_t count) : held_(std::clamp<std::size_t>(count, 1, MostSlots)) {}

    std::size_t count() const { return held_.size(); }

    // The slot to show `page` from.
    Choice slotFor(const Page& page);
    // The page that a slot taken by slotFor() holds.
    const Page& page(std::size_t slot) const { return held_[slot].page; }

private:
    struct Held {
        Page page{};
        bool filled = false;
        std::uint64_t lastShown = 0;
    };

    std::vector<Held> held_;
    std::uint64_t shows_ = 0;
};

}  // namespace rays
