#pragma once

#include <poll.h>
#include <time.h>

#include <array>
#include <cstddef>

namespace rays {

// Sleeps until one of a few descriptors is ready or a time-out passes, as
// ppoll does, for a caller that waits on the same few descriptors again and
// again (once a frame). ppoll looks at every descriptor afresh on each call;
// an epoll set keeps them from one call to the next, which makes each sleep
// cheaper. The set asked for most (every frame's sleep) gets an epoll set of
// its own once it has been asked for several times; one asked for now and
// then (the terminal's output as well, while the rest of a frame waits to go
// on) is served by ppoll, which costs less than changing the epoll set twice.
// Where epoll cannot serve (a kernel without epoll_pwait2, a descriptor epoll
// refuses), ppoll serves all.
class DescriptorWait {
public:
    static constexpr std::size_t Most = 4;

    DescriptorWait() = default;
    ~DescriptorWait();
    DescriptorWait(const DescriptorWait&) = delete;
    DescriptorWait& operator=(const DescriptorWait&) = delete;

    // As ppoll with no signal mask: the number of descriptors ready (their
    // revents set), 0 at the time-out, -1 with errno (EINTR for a signal).
    int wait(pollfd* watched, std::size_t count, const timespec& timeout);
    // The descriptors asked for next may be new files under old numbers (a
    // picture closed, another opened): the epoll set is dropped.
    void startAfresh();

private:
    struct Set {
        std::array<pollfd, Most> watched{};
        std::size_t count = 0;
        bool holds(const pollfd* asked, std::size_t askedCount) const;
        void take(const pollfd* asked, std::size_t askedCount);
    };
    // The set that may earn an epoll set: the first one asked for, or one
    // asked for twice in a row. Asked for this many times, it has.
    static constexpr int Settled = 8;

    bool makeEpollSet(const Set& set);
    void closeEpollSet();

    int epoll_ = -1;  // -1: none; ppoll serves every set
    Set epollSet_;    // what epoll_ watches
    Set lastAsked_;
    Set candidate_;
    int candidateAsks_ = 0;      // 0: no candidate
    bool epollRefused_ = false;  // for the candidate (a regular file, say)
    bool epollMissing_ = false;  // for good
};

}  // namespace rays
