#include "terminal/page_memo.h"

#include <cassert>
#include <cstring>

namespace rays {

namespace {

// Eight bytes at a time, each word mixed in by a multiply: quick, and any
// change of a pixel changes the hash (equal hashes are checked in full).
std::uint64_t hashPage(const Page& page) {
    std::uint64_t hash = 0x243F6A8885A308D3u;
    for (std::size_t at = 0; at < page.size(); at += sizeof(std::uint64_t)) {
        std::uint64_t word;
        std::memcpy(&word, page.data() + at, sizeof word);
        hash = (hash ^ word) * 0x9E3779B97F4A7C15u;
        hash ^= hash >> 29;
    }
    return hash;
}

static_assert(std::tuple_size_v<Page> % sizeof(std::uint64_t) == 0);

}  // namespace

PageMemo::PageMemo(std::size_t slots) : slots_(slots) { assert(slots >= 2); }

void PageMemo::clear() {
    for (Slot& slot : slots_) slot.id = 0;
}

PageMemo::Found PageMemo::find(const Page& page) {
    const std::uint64_t hash = hashPage(page);
    ++uses_;
    std::size_t oldest = 0;
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        Slot& slot = slots_[i];
        if (slot.id != 0 && slot.hash == hash && *slot.page == page) {
            slot.lastUse = uses_;
            return {i, slot.id, false, 0};
        }
        const Slot& best = slots_[oldest];
        if (best.id != 0 && (slot.id == 0 || slot.lastUse < best.lastUse)) oldest = i;
    }
    Slot& slot = slots_[oldest];
    const std::uint64_t evicted = slot.id;
    if (!slot.page) slot.page = std::make_unique<Page>();
    *slot.page = page;
    slot.hash = hash;
    slot.id = nextId_++;
    slot.lastUse = uses_;
    return {oldest, slot.id, true, evicted};
}

}  // namespace rays
