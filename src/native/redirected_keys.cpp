/*
 * Hands out standard input one byte per call, refilling the buffer only once it is used up.
 */
#include "native/redirected_keys.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "seam/program_end.h"

namespace rays {

KeyString RedirectedKeys::takeKey(const std::function<void()>& idle,
                                  std::chrono::milliseconds idleEvery) {
    while (next_ == end_) {
        // Runs before each wait, so it may end the wait by throwing.
        idle();
        pollfd input{STDIN_FILENO, POLLIN, 0};
        const int ready = ::poll(&input, 1, static_cast<int>(idleEvery.count()));
        if (ready <= 0) continue;  // nothing yet, or a signal: idle() decides
        const ssize_t got = ::read(STDIN_FILENO, buffer_, sizeof buffer_);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        // Zero is end of file; other read errors end the program the same way.
        if (got <= 0) throw ProgramEnd{};  // the input is exhausted
        next_ = 0;
        end_ = static_cast<std::size_t>(got);
    }
    return KeyString::ordinary(buffer_[next_++]);
}

}  // namespace rays
