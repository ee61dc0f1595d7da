/*
 * Looks a page up in a fixed set of slots, by stamp and then by content, and copies it into a slot
 * on a miss. Each slot's next records which slot followed it, so last_ leads to the first one to
 * try. Hits and misses both update that link and the time of use.
 */
#include "terminal/page_memo.h"

#include <cassert>

namespace rays {

PageMemo::PageMemo(std::size_t slots) : slots_(slots) { assert(slots >= 2); }

// Only the ids go: the page buffers are kept for reuse, and nextId_ runs on, so earlier ids are
// not handed out again.
void PageMemo::clear() {
    for (Slot& slot : slots_) slot.id = 0;
}

PageMemo::Found PageMemo::find(const Page& page, PageStamp stamp) {
    ++uses_;
    const std::size_t guess = slots_[last_].next;
    // The slot that matches, the guess first; slots_.size() when none does.
    auto search = [&](auto matches) {
        if (slots_[guess].id != 0 && matches(slots_[guess])) return guess;
        for (std::size_t i = 0; i < slots_.size(); ++i)
            if (i != guess && slots_[i].id != 0 && matches(slots_[i])) return i;
        return slots_.size();
    };
    std::size_t found = slots_.size();
    if (stamp != NoStamp) found = search([&](const Slot& slot) { return slot.stamp == stamp; });
    // A page already kept may come with a new stamp; it is found by content here and takes that
    // stamp below.
    if (found == slots_.size())
        found = search([&](const Slot& slot) { return *slot.page == page; });
    if (found < slots_.size()) {
        if (stamp != NoStamp) slots_[found].stamp = stamp;
        slots_[last_].next = found;
        last_ = found;
        slots_[found].lastUse = uses_;
        return {found, slots_[found].id, false, 0};
    }
    // New: into an empty slot, else the one seen longest ago.
    std::size_t oldest = 0;
    for (std::size_t i = 1; i < slots_.size(); ++i) {
        const Slot& best = slots_[oldest];
        const Slot& slot = slots_[i];
        // Once best is an empty slot nothing replaces it, so the first empty one wins.
        if (best.id != 0 && (slot.id == 0 || slot.lastUse < best.lastUse)) oldest = i;
    }
    Slot& slot = slots_[oldest];
    const std::uint64_t evicted = slot.id;
    if (!slot.page) slot.page = std::make_unique<Page>();
    *slot.page = page;
    slot.stamp = stamp;
    slot.id = nextId_++;
    slot.lastUse = uses_;
    slots_[last_].next = oldest;
    last_ = oldest;
    return {oldest, slot.id, true, evicted};
}

}  // namespace rays
