#include "native/standard_streams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rays {

void openClosedStandardStreams() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1) continue;
        // The lowest free number is this one, since those below it are open.
        const int opened = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (opened != -1 && opened != fd) {
            ::dup2(opened, fd);
            ::close(opened);
        }
    }
}

StandardInput takeStandardInput() {
    if (::isatty(STDIN_FILENO) == 1) return StandardInput::Terminal;
    struct stat status {};
    if (::fstat(STDIN_FILENO, &status) != 0 || !S_ISCHR(status.st_mode))
        return StandardInput::KeyScript;
    const int terminal = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (terminal == -1) return StandardInput::Nothing;
    ::dup2(terminal, STDIN_FILENO);  // dup2 leaves the copy open across exec, as stdin should be
    ::close(terminal);
    return StandardInput::Terminal;
}

bool standardErrorIsOutputTerminal() {
    struct stat error {
    }, output{};
    return ::fstat(STDERR_FILENO, &error) == 0 && ::fstat(STDOUT_FILENO, &output) == 0 &&
           S_ISCHR(error.st_mode) && ::isatty(STDERR_FILENO) == 1 &&
           error.st_rdev == output.st_rdev;
}

}  // namespace rays
