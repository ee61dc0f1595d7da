// The wait's choice of timer, held with stand-in calls since Wine has every
// kind (real Windows before 10 version 1803 has no high-resolution timer,
// and a plain timer there wakes only at the 15.6 ms tick); and the real wait's
// wake-ups.

#include "windows/precise_wait.h"

#include <gtest/gtest.h>

namespace rays::test {
namespace {

using namespace std::chrono_literals;
using Clock = PreciseWait::Clock;

struct Record {
    int preciseSleeps = 0;
    std::chrono::nanoseconds longestPreciseSleep{0};
    int periodsBegun = 0;
    int periodsEnded = 0;
    unsigned lastPeriod = 0;
    bool highResolution = true;
    bool ordinary = true;
};
Record record;

HANDLE realTimer() { return CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS); }

constexpr TimerCalls StandIns{
    [] { return record.highResolution ? realTimer() : HANDLE{}; },
    [] { return record.ordinary ? realTimer() : HANDLE{}; },
    [](unsigned ms) {
        ++record.periodsBegun;
        record.lastPeriod = ms;
        return 0u;
    },
    [](unsigned ms) {
        ++record.periodsEnded;
        record.lastPeriod = ms;
        return 0u;
    },
    nullptr,
};

// Where timer waits round to whole milliseconds (Wine): a sleep to the tenth
// of one takes the last stretch.
constexpr TimerCalls RoundingStandIns{
    StandIns.createHighResolutionTimer,
    StandIns.createTimer,
    StandIns.beginPeriod,
    StandIns.endPeriod,
    [](std::chrono::nanoseconds duration) {
        ++record.preciseSleeps;
        record.longestPreciseSleep = std::max(record.longestPreciseSleep, duration);
        const auto until = Clock::now() + duration;
        while (Clock::now() < until) SwitchToThread();
    },
};

struct ChoiceCase {
    const char* name;
    bool highResolution, ordinary;
    PreciseWait::Kind kind;
    int periods;  // timeBeginPeriod(1) calls, each ended again
};

const ChoiceCase ChoiceCases[] = {
    {"a high-resolution timer: the tick stays as it is", true, true,
     PreciseWait::Kind::HighResolutionTimer, 0},
    {"none: an ordinary timer at a 1 ms tick", false, true,
     PreciseWait::Kind::TimerAtOneMillisecondTick, 1},
    {"no timer at all: timeouts at a 1 ms tick", false, false,
     PreciseWait::Kind::TimeoutAtOneMillisecondTick, 1},
};

TEST(PreciseWait, TakesAHighResolutionTimerElseSetsTheTickToOneMillisecond) {
    for (const ChoiceCase& c : ChoiceCases) {
        record = Record{};
        record.highResolution = c.highResolution;
        record.ordinary = c.ordinary;
        {
            PreciseWait wait(StandIns);
            EXPECT_EQ(wait.kind(), c.kind) << c.name;
            EXPECT_EQ(record.periodsBegun, c.periods) << c.name;
            EXPECT_EQ(record.periodsEnded, 0) << c.name;
            // Whichever it took, it sleeps until the moment and no less.
            const auto wake = Clock::now() + 20ms;
            EXPECT_FALSE(wait.sleepUntil(wake)) << c.name;
            EXPECT_GE(Clock::now(), wake) << c.name;
        }
        EXPECT_EQ(record.periodsEnded, c.periods) << c.name << ": the tick given back";
        if (c.periods > 0) {
            EXPECT_EQ(record.lastPeriod, 1u) << c.name;
        }
    }
}

TEST(PreciseWait, WhereTimersRoundToMillisecondsAPreciseSleepTakesTheLastStretch) {
    PreciseWait wait(RoundingStandIns);
    // On a busy machine the wait before the stretch can itself end past the
    // moment, and then no precise sleep is due: of three sleeps, one at least
    // comes to the stretch.
    bool tookTheStretch = false;
    for (int attempt = 0; attempt < 3 && !tookTheStretch; ++attempt) {
        record = Record{};
        const auto wake = Clock::now() + 20ms;
        EXPECT_FALSE(wait.sleepUntil(wake));
        EXPECT_GE(Clock::now(), wake);
        EXPECT_LE(record.preciseSleeps, 1);
        tookTheStretch = record.preciseSleeps == 1;
    }
    EXPECT_TRUE(tookTheStretch) << "no sleep of three came to its last stretch";
    // The wait before it counts whole milliseconds, rounded down.
    EXPECT_LE(record.longestPreciseSleep, PreciseWait::PreciseStretch + 1ms);
    // A message still wakes it before the stretch, and then no precise sleep.
    record = Record{};
    PostThreadMessageW(GetCurrentThreadId(), WM_USER, 0, 0);
    EXPECT_TRUE(wait.sleepUntil(Clock::now() + 10s));
    EXPECT_EQ(record.preciseSleeps, 0);
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {}
}

TEST(PreciseWait, TheSystemHereHasAHighResolutionTimer) {
    // Wine 8, and Windows 10 from version 1803 on.
    PreciseWait wait;
    EXPECT_EQ(wait.kind(), PreciseWait::Kind::HighResolutionTimer);
}

void emptyQueue() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {}
}

TEST(PreciseWait, AMessageWakesItEvenOneAlreadySeenInTheQueue) {
    PreciseWait wait;
    emptyQueue();
    PostThreadMessageW(GetCurrentThreadId(), WM_USER, 0, 0);
    const auto started = Clock::now();
    EXPECT_TRUE(wait.sleepUntil(started + 10s));
    // A look that leaves the message in the queue (as one that stops at a
    // key does) must not hide it from the next sleep.
    MSG message;
    ASSERT_TRUE(PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_TRUE(wait.sleepUntil(Clock::now() + 10s));
    EXPECT_LT(Clock::now() - started, 5s);
    emptyQueue();
}

TEST(PreciseWait, AnEventWakesIt) {
    PreciseWait wait;
    emptyQueue();
    const HANDLE event = CreateEventW(nullptr, TRUE, TRUE, nullptr);
    const auto started = Clock::now();
    EXPECT_TRUE(wait.sleepUntil(started + 10s, std::span(&event, 1)));
    EXPECT_LT(Clock::now() - started, 5s);
    CloseHandle(event);
}

TEST(PreciseWait, AMomentPassedAlreadyIsNoSleep) {
    PreciseWait wait;
    EXPECT_FALSE(wait.sleepUntil(Clock::now() - 1ms));
    EXPECT_FALSE(wait.queueSeenEmpty());
}

// Whether a look straight after a sleep may skip asking for messages: only
// when the wait timed out with nothing signalled. A timer that rang may have
// come together with a message, which the wait then does not report.
TEST(PreciseWait, SeesTheQueueEmptyOnlyWhenItsWaitTimedOut) {
    struct Case {
        const char* name;
        const TimerCalls& calls;
        bool highResolution;
        bool seenEmpty;
    };
    const Case cases[] = {
        {"a high-resolution timer that rang", StandIns, true, false},
        {"timeouts at a 1 ms tick", StandIns, false, true},
        {"whole milliseconds and a precise sleep (Wine)", RoundingStandIns, true, true},
    };
    for (const Case& c : cases) {
        record = Record{};
        record.highResolution = record.ordinary = c.highResolution;
        PreciseWait wait(c.calls);
        emptyQueue();
        EXPECT_FALSE(wait.sleepUntil(Clock::now() + 5ms)) << c.name;
        EXPECT_EQ(wait.queueSeenEmpty(), c.seenEmpty) << c.name;
        PostThreadMessageW(GetCurrentThreadId(), WM_USER, 0, 0);
        EXPECT_TRUE(wait.sleepUntil(Clock::now() + 10s)) << c.name;
        EXPECT_FALSE(wait.queueSeenEmpty()) << c.name << ": woken by a message";
        emptyQueue();
    }
}

}  // namespace
}  // namespace rays::test
