#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

#include "posix/descriptor_wait.h"

namespace rays {
namespace {

constexpr timespec Short{0, 5'000'000};
// Enough calls with the same descriptors for the wait to take them as
// settled, and a few more.
constexpr int Rounds = 12;

struct Pipe {
    int read = -1, write = -1;
    Pipe() {
        int ends[2];
        if (::pipe(ends) == 0) {
            read = ends[0];
            write = ends[1];
        }
    }
    ~Pipe() {
        if (read >= 0) ::close(read);
        if (write >= 0) ::close(write);
    }
    void fill() const { EXPECT_EQ(::write(write, "x", 1), 1); }
};

// The same set again and again, as a frame's sleep asks for it: quiet runs
// out, and the one descriptor that became ready is the one reported.
TEST(DescriptorWait, ReportsWhatIsReadyInTheSameSetEachTime) {
    Pipe keys, signals;
    DescriptorWait wait;
    for (int round = 0; round < Rounds; ++round) {
        pollfd watched[2] = {{signals.read, POLLIN, 0}, {keys.read, POLLIN, 0}};
        ASSERT_EQ(wait.wait(watched, 2, Short), 0) << "round " << round;
        EXPECT_EQ(watched[0].revents | watched[1].revents, 0);
    }
    keys.fill();
    pollfd watched[2] = {{signals.read, POLLIN, 0}, {keys.read, POLLIN, 0}};
    ASSERT_EQ(wait.wait(watched, 2, Short), 1);
    EXPECT_EQ(watched[0].revents, 0);
    EXPECT_TRUE(watched[1].revents & POLLIN);
}

// A descriptor added for a while (output waiting to go on) counts while it is
// asked for, and not after.
TEST(DescriptorWait, FollowsTheDescriptorsAskedFor) {
    Pipe keys, output;
    DescriptorWait wait;
    for (int round = 0; round < Rounds; ++round) {
        pollfd quiet[1] = {{keys.read, POLLIN, 0}};
        ASSERT_EQ(wait.wait(quiet, 1, Short), 0) << "round " << round;
    }
    pollfd withOutput[2] = {{keys.read, POLLIN, 0}, {output.write, POLLOUT, 0}};
    ASSERT_EQ(wait.wait(withOutput, 2, Short), 1);
    EXPECT_TRUE(withOutput[1].revents & POLLOUT);
    pollfd again[1] = {{keys.read, POLLIN, 0}};
    EXPECT_EQ(wait.wait(again, 1, Short), 0);
    keys.fill();
    EXPECT_EQ(wait.wait(again, 1, Short), 1);
}

// A picture closed and another opened may bring a new file under an old
// number; after startAfresh() it is the new one that is watched.
TEST(DescriptorWait, AfterStartingAfreshANewFileUnderAnOldNumberIsWatched) {
    DescriptorWait wait;
    auto first = std::make_unique<Pipe>();
    const int number = first->read;
    for (int round = 0; round < Rounds; ++round) {
        pollfd watched[1] = {{number, POLLIN, 0}};
        ASSERT_EQ(wait.wait(watched, 1, Short), 0) << "round " << round;
    }
    first.reset();
    wait.startAfresh();
    Pipe second;
    ASSERT_EQ(second.read, number) << "the new pipe did not take the old number";
    second.fill();
    for (int round = 0; round < Rounds; ++round) {
        pollfd watched[1] = {{number, POLLIN, 0}};
        ASSERT_EQ(wait.wait(watched, 1, Short), 1) << "round " << round;
        EXPECT_TRUE(watched[0].revents & POLLIN);
    }
}

// epoll refuses a regular file (standard input redirected from one); the
// wait still reports it, as poll does: always readable.
TEST(DescriptorWait, ADescriptorEpollRefusesIsStillWatched) {
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    Pipe signals;
    DescriptorWait wait;
    for (int round = 0; round < Rounds; ++round) {
        pollfd watched[2] = {{signals.read, POLLIN, 0}, {::fileno(file), POLLIN, 0}};
        ASSERT_EQ(wait.wait(watched, 2, Short), 1) << "round " << round;
        EXPECT_TRUE(watched[1].revents & POLLIN);
    }
    std::fclose(file);
}

}  // namespace
}  // namespace rays
