#include "record/apng_sink.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace rays {

namespace {
// fcTL counts a delay in 16 bits: 65.535 s in milliseconds.
constexpr FrameSink::Milliseconds LongestDelay{65535};
}  // namespace

std::unique_ptr<ApngSink> ApngSink::open(int fd, std::string& why) {
    std::FILE* file = ::fdopen(fd, "wb");
    if (!file) {
        why = std::strerror(errno);
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<ApngSink>(new ApngSink(file));
}

// Quick deflate: a frame is written at every present, off the program's
// thread but within a refresh.
ApngSink::ApngSink(std::FILE* file)
    : file_(file),
      writer_(file, PngHeader::pages(PixelShape::FourThreeScreen, PngCompression::Quick)) {}

ApngSink::~ApngSink() {
    if (file_) std::fclose(file_);
}

std::optional<std::string> ApngSink::add(const Page& page, Milliseconds start,
                                         Milliseconds duration) {
    (void)start;
    // A page on view longer than fcTL can say is the same frame again, so
    // the milliseconds still add up.
    for (Milliseconds left = duration; left.count() > 0;) {
        const Milliseconds delay = std::min(left, LongestDelay);
        if (auto failure = writer_.addFrame(page, FrameDelay::fromMilliseconds(delay)))
            return failure;
        left -= delay;
    }
    return std::nullopt;
}

std::optional<std::string> ApngSink::finish() {
    auto failure = writer_.finish();
    std::FILE* file = file_;
    file_ = nullptr;
    errno = 0;
    if (std::fclose(file) != 0 && !failure) failure = std::string(std::strerror(errno));
    return failure;
}

}  // namespace rays
