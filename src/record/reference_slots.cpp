#include "record/reference_slots.h"

#include <algorithm>
#include <numeric>

namespace rays {

ReferenceSlots::Plan ReferenceSlots::place(const Page& page, Frame frame) {
    ++frames_;
    if (frame == Frame::Key) {
        // Every slot now holds this page; one is enough to find it by.
        filled_.fill(false);
        pages_[0] = page;
        filled_[0] = true;
        shown_.fill(0);
        shown_[0] = frames_;
        last_ = 0;
        return {Kind::Key, 0};
    }
    // The page on view last first: after a key frame it is the likeliest.
    std::array<int, Count> order{};
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](int a, int b) { return shown_[a] > shown_[b]; });
    for (const int slot : order) {
        if (filled_[slot] && pages_[slot] == page) {
            shown_[slot] = frames_;
            last_ = slot;
            return {Kind::Repeat, slot};
        }
    }
    Plan plan{Kind::New, 0};
    for (const int slot : order) {
        if (!filled_[slot] || plan.sourceCount == MostSources) continue;
        plan.sources[static_cast<std::size_t>(plan.sourceCount++)] = slot;
    }
    // An empty slot if there is one, else the one shown least lately; never
    // the page on view, which the next frame most likely comes from.
    int victim = -1;
    for (const int slot : order) {
        if (slot == last_) continue;
        if (!filled_[slot]) {
            victim = slot;
            break;
        }
        victim = slot;  // the order runs from the latest to the least lately
    }
    pages_[static_cast<std::size_t>(victim)] = page;
    filled_[static_cast<std::size_t>(victim)] = true;
    shown_[static_cast<std::size_t>(victim)] = frames_;
    last_ = victim;
    plan.slot = victim;
    return plan;
}

}  // namespace rays
