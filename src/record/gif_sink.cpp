#include "record/gif_sink.h"

#include <algorithm>

#include "record/gif_encoder.h"

namespace rays {

std::optional<std::string> GifSink::add(const Page& page, Milliseconds start,
                                        Milliseconds duration) {
    end_ = start + duration;
    // The page a left-out frame came between stays on view.
    if (hasPending_ && page == pending_) return std::nullopt;
    std::optional<int> finished;
    if (!timing_.shown(start, finished)) return std::nullopt;
    if (finished)
        if (auto failure = write(pending_, *finished)) return failure;
    pending_ = page;
    hasPending_ = true;
    return std::nullopt;
}

std::optional<std::string> GifSink::finish() {
    if (hasPending_)
        if (auto failure = write(pending_, timing_.ended(end_))) return failure;
    return file_->close();
}

std::optional<std::string> GifSink::write(const Page& page, int hundredths) {
    if (size_ == 0) {
        const auto header = gifHeader();
        if (auto failure = file_->writeAt(0, header)) {
            file_->cutAt(0);
            return failure;
        }
        size_ = header.size();
    }
    // A GIF delay holds 655.35 s at most; a page on view longer is the same
    // frame again.
    for (int left = hundredths; left > 0 || hundredths == 0;) {
        const int delay = std::min(left, LongestGifDelay);
        auto bytes = gifFrame(page, delay);
        bytes.push_back(GifTrailer);
        if (auto failure = file_->writeAt(size_, bytes)) {
            // The frame part way out is cut off and the trailer put back.
            file_->cutAt(size_);
            const std::uint8_t trailer[] = {GifTrailer};
            file_->writeAt(size_, trailer);
            return failure;
        }
        size_ += bytes.size() - 1;
        left -= delay;
        if (hundredths == 0) break;
    }
    return std::nullopt;
}

}  // namespace rays
