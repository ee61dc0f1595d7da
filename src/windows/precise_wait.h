#pragma once

#include <windows.h>

#include <chrono>
#include <span>

namespace rays {

// The calls the wait is made of, so that a test can hold the choice between
// them on a system that has them all (Wine has every one; real Windows before
// 10 version 1803 has no high-resolution timer).
struct TimerCalls {
    // A waitable timer; null when the system cannot make that kind.
    HANDLE (*createHighResolutionTimer)();
    HANDLE (*createTimer)();
    // timeBeginPeriod and timeEndPeriod: the system's tick, 15.6 ms by
    // default, down to the given milliseconds for as long as it is asked.
    unsigned (*beginPeriod)(unsigned milliseconds);
    unsigned (*endPeriod)(unsigned milliseconds);
    // A sleep to the tenth of a millisecond that wakes for nothing else, where
    // the waits on a timer round to whole milliseconds (Wine, whose server
    // keeps their time so: a 23.4 ms wait ends 0.2 to 1.1 ms late, its
    // NtDelayExecution 0.1 ms late); null elsewhere.
    void (*sleepPrecisely)(std::chrono::nanoseconds duration);
};
const TimerCalls& systemTimerCalls();

// How the program sleeps until a frame's moment. Windows wakes a sleeping
// thread only at its tick, 15.6 ms apart by default, so a 23 ms frame would
// take 31 ms. A high-resolution waitable timer wakes it within a fraction of
// a millisecond without changing the tick; where there is none, the tick is
// set to 1 ms while the program runs (timeBeginPeriod(1)) and an ordinary
// timer rounds to that.
//
// Where waits on a timer round to whole milliseconds, every frame would come
// half a millisecond late on average: there the wait for messages ends a
// little before the moment, and a precise sleep takes the rest. A message
// that comes in that last stretch waits for the next look, a frame at most.
class PreciseWait {
public:
    using Clock = std::chrono::steady_clock;
    enum class Kind { HighResolutionTimer, TimerAtOneMillisecondTick, TimeoutAtOneMillisecondTick };
    // How much of a sleep the precise sleep takes, where there is one.
    static constexpr std::chrono::microseconds PreciseStretch{1500};

    explicit PreciseWait(const TimerCalls& calls = systemTimerCalls());
    ~PreciseWait();
    PreciseWait(const PreciseWait&) = delete;
    PreciseWait& operator=(const PreciseWait&) = delete;

    Kind kind() const { return kind_; }

    // Sleeps until `wake`, or until a message comes to this thread's queue
    // (or waits in it already) or one of `alsoWake` is signalled; true when
    // woken early by one of those.
    bool sleepUntil(Clock::time_point wake, std::span<const HANDLE> alsoWake = {});

    // True when the last sleep's wait timed out with nothing signalled: the
    // thread's queue held no message when it ended, and any that came since
    // wakes the next sleep at once.
    bool queueSeenEmpty() const { return queueSeenEmpty_; }

private:
    const TimerCalls& calls_;
    Kind kind_;
    HANDLE timer_ = nullptr;
    bool queueSeenEmpty_ = false;
};

}  // namespace rays
