/*
 * Waits on a few descriptors, choosing between ppoll and a kept epoll set. Each wait compares the
 * caller's array with the set epoll holds, then with a candidate that is counted towards earning
 * one. Whichever call does the sleeping, the answer lands in the caller's revents, and ppoll
 * stands in whenever epoll fails to serve.
 */
#include "posix/descriptor_wait.h"

#include <sys/epoll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace rays {

namespace {
std::uint32_t epollEvents(short events) {
    std::uint32_t wanted = 0;
    if (events & POLLIN) wanted |= EPOLLIN;
    if (events & POLLOUT) wanted |= EPOLLOUT;
    return wanted;
}

// Hang-ups and errors are mapped only in this direction, because epoll reports them without being
// asked.
short pollEvents(std::uint32_t events) {
    short got = 0;
    if (events & EPOLLIN) got |= POLLIN;
    if (events & EPOLLOUT) got |= POLLOUT;
    if (events & EPOLLHUP) got |= POLLHUP;
    if (events & EPOLLERR) got |= POLLERR;
    return got;
}
}  // namespace

// Order counts: the same descriptors in another order are a different set, which keeps the indices
// stored in epoll valid for the caller's array.
bool DescriptorWait::Set::holds(const pollfd* asked, std::size_t askedCount) const {
    if (askedCount != count) return false;
    for (std::size_t i = 0; i < count; ++i)
        if (asked[i].fd != watched[i].fd || asked[i].events != watched[i].events) return false;
    return true;
}

void DescriptorWait::Set::take(const pollfd* asked, std::size_t askedCount) {
    count = askedCount;
    for (std::size_t i = 0; i < count; ++i) watched[i] = asked[i];
}

DescriptorWait::~DescriptorWait() { closeEpollSet(); }

void DescriptorWait::closeEpollSet() {
    if (epoll_ >= 0) ::close(epoll_);
    epoll_ = -1;
}

void DescriptorWait::startAfresh() {
    closeEpollSet();
    candidateAsks_ = 0;
    lastAsked_.count = 0;
}

bool DescriptorWait::makeEpollSet(const Set& set) {
    // Made from nothing, never changed in place: a descriptor closed since
    // has left the old set by itself, and another file may have its number.
    closeEpollSet();
    epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
    for (std::size_t i = 0; epoll_ >= 0 && i < set.count; ++i) {
        epoll_event event{};
        event.events = epollEvents(set.watched[i].events);
        event.data.u64 = i;
        // A refusal, such as EEXIST for a descriptor listed twice, closes the set, and the
        // negative epoll_ then ends the loop.
        if (::epoll_ctl(epoll_, EPOLL_CTL_ADD, set.watched[i].fd, &event) != 0) closeEpollSet();
    }
    epollSet_ = set;
    return epoll_ >= 0;
}

int DescriptorWait::wait(pollfd* watched, std::size_t count, const timespec& timeout) {
    // The epoll path fills in only the ready entries, so old results must go first.
    for (std::size_t i = 0; i < count; ++i) watched[i].revents = 0;
    if (count > Most) return ::ppoll(watched, count, &timeout, nullptr);
    bool inEpollSet = epoll_ >= 0 && epollSet_.holds(watched, count);
    if (!inEpollSet) {
        bool candidate = candidateAsks_ > 0 && candidate_.holds(watched, count);
        if (candidate) {
            ++candidateAsks_;
        } else if (candidateAsks_ == 0 || lastAsked_.holds(watched, count)) {
            // Asked for twice running, a set displaces the candidate and starts at 2; six more
            // asks bring it to 8, and that same call builds its epoll set.
            candidate_.take(watched, count);
            candidateAsks_ = candidateAsks_ == 0 ? 1 : 2;
            epollRefused_ = false;
            candidate = true;
        }
        if (candidate && candidateAsks_ >= Settled && !epollMissing_ && !epollRefused_) {
            inEpollSet = makeEpollSet(candidate_);
            epollRefused_ = !inEpollSet;
        }
    }
    // Updated only after the choice above, which needs the previous call's set.
    lastAsked_.take(watched, count);
    if (inEpollSet) {
        epoll_event events[Most];
        const int ready = ::epoll_pwait2(epoll_, events, static_cast<int>(Most), &timeout, nullptr);
        if (ready >= 0) {
            for (int i = 0; i < ready; ++i)
                watched[events[i].data.u64].revents = pollEvents(events[i].events);
            return ready;
        }
        if (errno != ENOSYS) return -1;
        // A kernel older than epoll_pwait2: ppoll from now on.
        epollMissing_ = true;
        closeEpollSet();
    }
    return ::ppoll(watched, count, &timeout, nullptr);
}

}  // namespace rays
