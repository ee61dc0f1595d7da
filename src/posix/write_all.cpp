#include "posix/write_all.h"

#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "posix/signals.h"

namespace rays {

namespace {

constexpr std::int64_t Patience = 1'000'000'000;  // ns

// Once an end signal has come, the end may not wait on a reader that has
// stopped reading: what is left to write gets this long in all, counted from
// the first write that met the full reader after the signal.
constexpr std::int64_t EndGrace = 30'000'000;  // ns
volatile std::int64_t endBy = 0;

// When the reader last had no room while nothing has been taken since; 0
// while it keeps up. Shared by every writer, the signal handlers included.
volatile std::int64_t fullSince = 0;

std::int64_t monotonicNow() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// One write; interruptions are retried. -1 for EAGAIN, -2 for a failure.
// An end signal interrupting a write that blocks (a standard output that is
// not ours to make non-blocking, on a terminal held by Ctrl+S or a dead
// connection) is a failure: retrying would block again, and the end would
// wait on the reader for ever.
ssize_t writeOnce(int fd, std::string_view bytes) {
    for (;;) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written >= 0) {
            if (written > 0) fullSince = 0;
            return written;
        }
        if (errno == EINTR && endSignalReceived()) return -2;
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return -2;
        if (fullSince == 0) fullSince = monotonicNow();
        return -1;
    }
}

}  // namespace

bool writeAll(int fd, std::string_view bytes) {
    const std::int64_t start = monotonicNow();
    // After an end signal even a descriptor that blocks (standard output
    // held by Ctrl+S, say) may hold the end up for a second at most: the
    // alarm, an end signal itself, cuts a blocked write short. Its handler is
    // in place whenever an end signal has been noted.
    const bool ending = endSignalReceived() && !bytes.empty();
    if (ending) ::alarm(1);
    struct Disarm {
        bool armed;
        ~Disarm() {
            if (armed) ::alarm(0);
        }
    } disarm{ending};
    while (!bytes.empty()) {
        const ssize_t written = writeOnce(fd, bytes);
        if (written == -2) return false;
        if (written >= 0) {
            bytes.remove_prefix(static_cast<std::size_t>(written));
            continue;
        }
        const std::int64_t since = fullSince;
        std::int64_t deadline = std::min(start, since == 0 ? start : since) + Patience;
        if (endSignalReceived()) {
            if (endBy == 0) endBy = monotonicNow() + EndGrace;
            deadline = std::min(deadline, static_cast<std::int64_t>(endBy));
        }
        const std::int64_t left = deadline - monotonicNow();
        if (left <= 0) return false;
        pollfd out{fd, POLLOUT, 0};
        ::poll(&out, 1, static_cast<int>(left / 1'000'000) + 1);
    }
    return true;
}

std::optional<std::size_t> writeNow(int fd, std::string_view bytes) {
    if (bytes.empty()) return 0;
    const ssize_t written = writeOnce(fd, bytes);
    if (written == -2) return std::nullopt;
    return written < 0 ? 0 : static_cast<std::size_t>(written);
}

}  // namespace rays
