#include "windows/precise_wait.h"

#include <timeapi.h>

#include <algorithm>
#include <vector>

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace rays {

namespace {
using namespace std::chrono_literals;

// The longest sleep with nothing due: messages, consoles' keys and the end
// event wake a sleep at once, so this only bounds a wake that was missed.
constexpr auto LongestSleep = 250ms;

HANDLE highResolutionTimer() {
    return CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION,
                                  TIMER_ALL_ACCESS);
}
HANDLE ordinaryTimer() { return CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS); }
unsigned beginPeriod(unsigned milliseconds) { return timeBeginPeriod(milliseconds); }
unsigned endPeriod(unsigned milliseconds) { return timeEndPeriod(milliseconds); }

constexpr TimerCalls SystemCalls{highResolutionTimer, ordinaryTimer, beginPeriod, endPeriod};
}  // namespace

const TimerCalls& systemTimerCalls() { return SystemCalls; }

PreciseWait::PreciseWait(const TimerCalls& calls) : calls_(calls) {
    timer_ = calls_.createHighResolutionTimer();
    if (timer_) {
        kind_ = Kind::HighResolutionTimer;
        return;
    }
    calls_.beginPeriod(1);
    timer_ = calls_.createTimer();
    kind_ = timer_ ? Kind::TimerAtOneMillisecondTick : Kind::TimeoutAtOneMillisecondTick;
}

PreciseWait::~PreciseWait() {
    if (timer_) CloseHandle(timer_);
    if (kind_ != Kind::HighResolutionTimer) calls_.endPeriod(1);
}

bool PreciseWait::sleepUntil(Clock::time_point wake, std::span<const HANDLE> alsoWake) {
    const auto left = std::min<Clock::duration>(wake - Clock::now(), LongestSleep);
    if (left <= Clock::duration::zero()) return false;
    std::vector<HANDLE> handles;
    DWORD timeout = INFINITE;
    if (timer_) {
        // Relative, in 100 ns units: negative.
        LARGE_INTEGER due;
        due.QuadPart = -std::max<LONGLONG>(
            1,
            std::chrono::duration_cast<std::chrono::duration<LONGLONG, std::ratio<1, 10'000'000>>>(
                left)
                .count());
        SetWaitableTimer(timer_, &due, 0, nullptr, nullptr, FALSE);
        handles.push_back(timer_);
    } else {
        timeout = static_cast<DWORD>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
    }
    handles.insert(handles.end(), alsoWake.begin(), alsoWake.end());
    // MWMO_INPUTAVAILABLE: a message already in the queue wakes it too, not
    // only one that arrives after the last look.
    const DWORD woken =
        MsgWaitForMultipleObjectsEx(static_cast<DWORD>(handles.size()), handles.data(), timeout,
                                    QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    if (woken == WAIT_TIMEOUT || woken == WAIT_FAILED) return false;
    return !(timer_ && woken == WAIT_OBJECT_0);
}

}  // namespace rays
