/*
 * Each frame passes through two caches, first the page's cell grid, then the bytes leading to it
 * from the page last sent. Both depend on the terminal size, so nextFrame applies a pending size
 * before looking in either.
 */
#include "terminal/braille_frames.h"

namespace rays {

const std::string& BrailleFrames::bytesBetween(std::uint64_t from, std::size_t fromSlot,
                                               std::uint64_t to, std::size_t toSlot) {
    ++uses_;
    Between* oldest = nullptr;
    for (Between& pair : between_) {
        if (pair.from == from && pair.to == to) {
            pair.lastUse = uses_;
            return pair.bytes;
        }
        if (!oldest || pair.lastUse < oldest->lastUse) oldest = &pair;
    }
    // With 48 pairs held, the least recently used one is overwritten, which ends any view of its
    // bytes.
    Between& pair = between_.size() < MostPairs ? between_.emplace_back() : *oldest;
    pair.from = from;
    pair.to = to;
    pair.lastUse = uses_;
    pair.bytes = writer_.frameBetween(from ? &grids_[fromSlot] : nullptr, grids_[toSlot]);
    return pair.bytes;
}

std::string_view BrailleFrames::nextFrame() {
    if (wantedSize_ != size_) {
        size_ = wantedSize_;
        memo_.clear();
        between_.clear();
        shown_ = 0;
    }
    if (!page_) return {};
    const PageMemo::Found found = memo_.find(*page_, stamp_);
    if (found.fresh) {
        // The slot's old cells are overwritten here, so pairs naming the evicted page get lastUse
        // 0, below any real use, and are replaced first.
        renderBraillePicture(*page_, size_, grids_[found.slot]);
        // Frames to or from the page that gave way can never be asked for again.
        if (found.evicted != 0)
            for (Between& pair : between_)
                if (pair.from == found.evicted || pair.to == found.evicted) pair.lastUse = 0;
    }
    // After a resize or forced redraw shown_ is 0, so even an unchanged page is sent in full.
    if (found.id == shown_) return {};
    const std::string& bytes = bytesBetween(shown_, shownSlot_, found.id, found.slot);
    shown_ = found.id;
    shownSlot_ = found.slot;
    return bytes;
}

}  // namespace rays
