#include "posix/write_all.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "posix/signals.h"

namespace rays {

namespace {
// Once an end signal has come, the end may not wait on a reader that has
// stopped reading (a stalled terminal): what is left to write gets this long
// in all, counted from the first write that saw the signal, and is dropped
// after it.
constexpr std::chrono::milliseconds EndGrace{30};

bool writableBeforeTheEnd(int fd) {
    using Clock = std::chrono::steady_clock;
    static Clock::time_point endBy{};
    const auto now = Clock::now();
    if (endBy == Clock::time_point{}) endBy = now + EndGrace;
    if (now >= endBy) return false;
    pollfd out{fd, POLLOUT, 0};
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(endBy - now);
    return ::poll(&out, 1, static_cast<int>(left.count())) == 1 && (out.revents & POLLOUT);
}
}  // namespace

void writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        if (endSignalReceived() && !writableBeforeTheEnd(fd)) return;
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            return;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

}  // namespace rays
