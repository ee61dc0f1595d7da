/*
 * Gives standard output its own non-blocking description of the terminal once, at construction;
 * where that fails, each write first asks poll() for room.
 */
#include "terminal/terminal_output.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include "posix/write_all.h"

namespace rays {

namespace {

bool sameTerminal(int a, int b) {
    struct stat first {
    }, second{};
    // Compares device numbers, since a name can lead to a different terminal, as in a container.
    return fstat(a, &first) == 0 && fstat(b, &second) == 0 && S_ISCHR(first.st_mode) &&
           first.st_rdev == second.st_rdev;
}

// Points standard output at a non-blocking description of its terminal.
bool reopenNonBlocking() {
    constexpr int Flags = O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
    int fd = -1;
    if (const char* name = ::ttyname(STDOUT_FILENO)) fd = ::open(name, Flags);
    if (fd < 0) fd = ::open("/proc/self/fd/1", Flags);
    if (fd < 0) return false;
    // On a mismatch standard output stays as it was. dup2 does not carry O_CLOEXEC over, so
    // descriptor 1 still reaches child programs.
    const bool ok = sameTerminal(fd, STDOUT_FILENO) && ::dup2(fd, STDOUT_FILENO) == STDOUT_FILENO;
    ::close(fd);
    return ok;
}

}  // namespace

TerminalOutput::TerminalOutput() : ownDescription_(reopenNonBlocking()) {}

std::optional<std::size_t> TerminalOutput::writeNow(std::string_view bytes) {
    if (!ownDescription_) {
        pollfd out{STDOUT_FILENO, POLLOUT, 0};
        // No room, or an interrupted poll, counts as 0 bytes taken, not as the failure nullopt
        // reports.
        if (::poll(&out, 1, 0) != 1) return 0;
        if (out.revents & (POLLERR | POLLHUP | POLLNVAL)) return std::nullopt;
    }
    return rays::writeNow(STDOUT_FILENO, bytes);
}

}  // namespace rays
