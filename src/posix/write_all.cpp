#include "posix/write_all.h"

#include <unistd.h>

#include <cerrno>

#include "posix/signals.h"

namespace rays {

void writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            // A stalled terminal must not hold up the end a signal asked for.
            if (errno == EINTR && endSignalReceived()) return;
            if (errno == EINTR || errno == EAGAIN) continue;
            return;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
        if (!bytes.empty() && endSignalReceived()) return;
    }
}

}  // namespace rays
