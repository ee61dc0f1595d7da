#pragma once

#include <chrono>
#include <optional>

namespace rays {

// When a backend presents a changed picture: at once when a whole refresh
// interval has passed since the last present, else at the moment it passes
// (the platform's wait wakes for nextDue()); and at once after an expose, a
// resize or a return from a stop.
//
// A present that comes a little after its due moment (a wake-up's latency,
// a frame's work) keeps the due moment as its time, so a page that changes
// faster than the display refreshes is presented exactly once per interval
// rather than once per interval plus the latency.
// The refresh interval of a 60 Hz display, for back ends that cannot ask the
// display its own.
inline constexpr std::chrono::microseconds SixtyHertz{16667};

class RefreshPacing {
public:
    using Clock = std::chrono::steady_clock;

    explicit RefreshPacing(Clock::duration interval) : interval_(interval) {}

    void setInterval(Clock::duration interval) { interval_ = interval; }
    Clock::duration interval() const { return interval_; }
    void changed() { changed_ = true; }
    void redrawNow() { redrawNow_ = true; }

    // True when the backend should present now; it is then taken as done.
    bool due(Clock::time_point now) {
        if (!changed_ && !redrawNow_) return false;
        const Clock::time_point nextPresent = lastPresent_ + interval_;
        if (!redrawNow_ && now < nextPresent) return false;
        const bool onTime = !redrawNow_ && now - nextPresent < interval_ / LatenessAbsorbed;
        previousPresent_ = lastPresent_;
        lastPresent_ = onTime ? nextPresent : now;
        changed_ = redrawNow_ = false;
        return true;
    }

    // The present that due() allowed showed nothing new (the page came round
    // to the one on view): it does not count, so the next change is due at
    // once instead of a whole interval later.
    void presentedNothing() { lastPresent_ = previousPresent_; }

    // The earliest a change made now would be presented.
    Clock::time_point nextRefresh() const {
        return redrawNow_ ? lastPresent_ : lastPresent_ + interval_;
    }

    // When due() will next be true; empty while nothing waits to be presented.
    std::optional<Clock::time_point> nextDue() const {
        if (redrawNow_) return lastPresent_;
        if (!changed_) return std::nullopt;
        return lastPresent_ + interval_;
    }

private:
    // Lateness up to a quarter of the interval is absorbed; beyond it the
    // picture had not changed in time, and the interval starts afresh.
    static constexpr int LatenessAbsorbed = 4;

    Clock::duration interval_;
    Clock::time_point lastPresent_{};
    Clock::time_point previousPresent_{};
    bool changed_ = false;
    bool redrawNow_ = false;
};

}  // namespace rays
