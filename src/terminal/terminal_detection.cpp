/*
 * Writes the queries, then alternates poll and read, feeding each chunk to one reader until it is
 * answered or waiting ends. Both results come from that reader, even if the write failed and it
 * was fed nothing.
 */
#include "terminal/terminal_detection.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "posix/signals.h"
#include "posix/write_all.h"

namespace rays {

TerminalReplies askTerminal(std::string_view queries, std::string& typed,
                            std::chrono::milliseconds patience) {
    using Clock = std::chrono::steady_clock;
    TerminalReplyReader reader;
    const auto deadline = Clock::now() + patience;
    if (writeAll(STDOUT_FILENO, queries)) {
        while (!reader.answered() && !endSignalReceived()) {
            // Rounding up keeps a last fraction in play: 0.3 ms left waits 1 ms, where truncation
            // would give 0 and stop early.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0) break;
            pollfd watched[2] = {{STDIN_FILENO, POLLIN, 0}, {endSignalDescriptor(), POLLIN, 0}};
            const int ready =
                ::poll(watched, watched[1].fd >= 0 ? 2 : 1, static_cast<int>(left.count()));
            if (ready < 0 && errno == EINTR) continue;
            // A timeout or a wake by the signal descriptor alone goes back to the loop's own
            // checks.
            if (ready <= 0 || !(watched[0].revents & POLLIN)) {
                // A hangup with no bytes left must end the loop, since poll would keep returning
                // at once until the deadline.
                if (ready > 0 && (watched[0].revents & (POLLHUP | POLLERR | POLLNVAL))) break;
                continue;
            }
            std::uint8_t bytes[1024];
            const ssize_t got = ::read(STDIN_FILENO, bytes, sizeof bytes);
            if (got <= 0) {
                if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
                break;  // the end of the terminal: the keys' first read will see it
            }
            reader.feed({bytes, static_cast<std::size_t>(got)});
        }
    }
    typed = reader.takeKeys();
    return reader.replies();
}

}  // namespace rays
