#include "windows/precise_wait.h"

#include <timeapi.h>

#include <algorithm>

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

using DelayExecution = LONG(NTAPI*)(BOOLEAN alertable, LARGE_INTEGER* interval);
DelayExecution delayExecution = nullptr;

void sleepPrecisely(std::chrono::nanoseconds duration) {
    LARGE_INTEGER interval;
    interval.QuadPart = -std::max<LONGLONG>(1, duration.count() / 100);
    delayExecution(FALSE, &interval);
}

// Wine's ntdll tells its version; Windows' has no such export.
bool underWine() {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

TimerCalls systemCalls() {
    TimerCalls calls{highResolutionTimer, ordinaryTimer, beginPeriod, endPeriod, nullptr};
    if (underWine()) {
        delayExecution = reinterpret_cast<DelayExecution>(reinterpret_cast<void*>(
            GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtDelayExecution")));
        if (delayExecution) calls.sleepPrecisely = sleepPrecisely;
    }
    return calls;
}
}  // namespace

const TimerCalls& systemTimerCalls() {
    static const TimerCalls calls = systemCalls();
    return calls;
}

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
    queueSeenEmpty_ = false;
    const auto start = Clock::now();
    if (wake <= start) return false;
    const bool precise = calls_.sleepPrecisely != nullptr;
    const auto waitEnd = precise ? wake - PreciseStretch : wake;
    const auto left = std::min<Clock::duration>(waitEnd - start, LongestSleep);
    if (left > Clock::duration::zero()) {
        HANDLE handles[MAXIMUM_WAIT_OBJECTS];
        DWORD count = 0;
        DWORD timeout = INFINITE;
        if (precise) {
            // Whole milliseconds are all this wait can do here, and the
            // precise sleep does the rest: no timer to set (under Wine each
            // call is a trip to its server).
            timeout =
                static_cast<DWORD>(std::chrono::floor<std::chrono::milliseconds>(left).count());
        } else if (timer_) {
            // Relative, in 100 ns units: negative.
            LARGE_INTEGER due;
            due.QuadPart = -std::max<LONGLONG>(
                1, std::chrono::duration_cast<
                       std::chrono::duration<LONGLONG, std::ratio<1, 10'000'000>>>(left)
                       .count());
            SetWaitableTimer(timer_, &due, 0, nullptr, nullptr, FALSE);
            handles[count++] = timer_;
        } else {
            timeout =
                static_cast<DWORD>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
        }
        for (const HANDLE handle : alsoWake)
            if (count < MAXIMUM_WAIT_OBJECTS - 1) handles[count++] = handle;
        // MWMO_INPUTAVAILABLE: a message already in the queue wakes it too,
        // not only one that arrives after the last look.
        const DWORD result =
            MsgWaitForMultipleObjectsEx(count, handles, timeout, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        const bool timerRang = timer_ && !precise && result == WAIT_OBJECT_0;
        if (result != WAIT_TIMEOUT && result != WAIT_FAILED && !timerRang) return true;
        // A timer that rang may have hidden a message that came with it.
        queueSeenEmpty_ = result == WAIT_TIMEOUT;
        if (left == LongestSleep) return false;
    }
    if (precise) {
        const auto rest = wake - Clock::now();
        if (rest > Clock::duration::zero()) calls_.sleepPrecisely(rest);
    }
    return false;
}

}  // namespace rays
