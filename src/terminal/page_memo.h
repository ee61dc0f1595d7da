#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "seam/page.h"

namespace rays {

// Recognises pages by what they hold. The animation copies its six pages onto
// the visible one in turn, so the terminal sees the same six pictures over
// and over, and what was made for one of them (its braille cells, its sixel,
// its kitty frame) serves every later time it comes round. While the rays
// are drawn every picture is new, and the least recently seen gives way.
//
// A page that comes with a stamp the memo has seen (see PageStamp) is known
// by it alone: the animation's copies carry their sources' stamps, so once
// it has gone round a look reads no page at all. Any other page is compared
// with the copies kept, first with the one that followed the page found last
// time: one full comparison of 64,000 bytes when that guess is right, a few
// more that stop at their first difference when it is not. Nothing short of
// the whole page or its stamp is trusted, so no two pages are ever taken for
// each other.
class PageMemo {
public:
    // At least two slots, so the picture on view is never the one that
    // gives way to the next.
    explicit PageMemo(std::size_t slots);

    struct Found {
        std::size_t slot;       // where the caller keeps what it made for the page
        std::uint64_t id;       // the page's name while it stays: never 0, never reused
        bool fresh;             // new: whatever the slot held belongs to `evicted`
        std::uint64_t evicted;  // 0 when the slot was empty
    };
    Found find(const Page& page, PageStamp stamp = NoStamp);
    // Forgets every page (a new size makes all that was made for them stale).
    void clear();
    std::size_t slots() const { return slots_.size(); }

private:
    struct Slot {
        std::uint64_t id = 0;  // 0: empty
        std::uint64_t lastUse = 0;
        std::size_t next = 0;       // the slot found after this one, last time
        PageStamp stamp = NoStamp;  // the latest stamp that named the page kept
        std::unique_ptr<Page> page;
    };
    std::vector<Slot> slots_;
    std::size_t last_ = 0;  // the slot found last
    std::uint64_t nextId_ = 1;
    std::uint64_t uses_ = 0;
};

}  // namespace rays
