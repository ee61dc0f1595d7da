#include "windows/canvas_slots.h"

#include <cstring>

namespace rays {

namespace {
// The page in blocks of this many bytes, each read as 8-byte words.
constexpr std::size_t Block = 256;
static_assert(sizeof(Page) % Block == 0);

inline std::uint64_t word(const std::uint8_t* bytes) {
    std::uint64_t value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

// Whole blocks at a time: the loop over one block has no exit, so the
// compiler makes it a few vector instructions.
bool samePage(const Page& a, const Page& b) {
    for (std::size_t at = 0; at < a.size(); at += Block) {
        std::uint64_t differ = 0;
        for (std::size_t i = 0; i < Block; i += 8) differ |= word(&a[at + i]) ^ word(&b[at + i]);
        if (differ) return false;
    }
    return true;
}
}  // namespace

CanvasSlots::Choice CanvasSlots::slotFor(const Page& page) {
    // Pages come round in order, so the one shown least recently is the
    // likeliest to be this one, and is looked at first: a round of the
    // animation costs one whole-page comparison a frame. A page that differs
    // from another mostly does so within its first rows.
    std::size_t order[MostSlots];
    std::size_t filled = 0;
    for (std::size_t slot = 0; slot < held_.size(); ++slot) {
        if (!held_[slot].filled) continue;
        std::size_t at = filled++;
        for (; at > 0 && held_[order[at - 1]].lastShown > held_[slot].lastShown; --at)
            order[at] = order[at - 1];
        order[at] = slot;
    }
    ++shows_;
    for (std::size_t i = 0; i < filled; ++i) {
        Held& held = held_[order[i]];
        if (samePage(held.page, page)) {
            held.lastShown = shows_;
            return {order[i], true};
        }
    }
    // An empty slot, the first one first; else the one shown least recently.
    std::size_t taken = 0;
    if (filled < held_.size())
        while (held_[taken].filled) ++taken;
    else
        taken = order[0];
    held_[taken].page = page;
    held_[taken].filled = true;
    held_[taken].lastShown = shows_;
    return {taken, false};
}

}  // namespace rays
