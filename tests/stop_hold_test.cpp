#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>

#include "posix/signals.h"

namespace rays {
namespace {

// What the child did, in order, one letter each, through a pipe the parent
// reads: the stop handler's leave (L) and re-enter (R) callbacks among the
// child's own steps.
int trail = -1;

void note(char step) {
    const ssize_t ignored = ::write(trail, &step, 1);
    (void)ignored;
}
void leave() { note('L'); }
void reenter() { note('R'); }

std::string readAvailable(int fd) {
    std::string got;
    char buffer[64];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) return got;
        got.append(buffer, static_cast<std::size_t>(n));
    }
}

// A stop that comes while held (here raised by the child itself, as a
// Ctrl+Z might land in the middle of a frame) waits for the last hold to
// end, and then hands the terminal back and really stops the process.
TEST(StopsHeldBack, AStopDuringAHoldActsWhenTheLastHoldEnds) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A group of its own, whose parent is in another group of the same
        // session: not orphaned, so the stop is not thrown away.
        ::setpgid(0, 0);
        ::close(ends[0]);
        trail = ends[1];
        installJobControl(leave, reenter);
        {
            const StopsHeldBack outer;
            std::raise(SIGTSTP);
            note('W');  // still running: the stop waits
            { const StopsHeldBack inner; }
            note('N');  // an inner hold's end is not the last
        }
        note('E');
        ::_exit(takeResumed() ? 0 : 3);
    }
    ::close(ends[1]);
    // The stopped child keeps its end open: read what is there, no more.
    ::fcntl(ends[0], F_SETFL, O_NONBLOCK);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, WUNTRACED), child);
    ASSERT_TRUE(WIFSTOPPED(status)) << "the held stop never stopped the process";
    EXPECT_EQ(readAvailable(ends[0]), "WNL");
    ::kill(child, SIGCONT);
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the return from the stop went unnoted";
    EXPECT_EQ(readAvailable(ends[0]), "RE");
    ::close(ends[0]);
}

}  // namespace
}  // namespace rays
