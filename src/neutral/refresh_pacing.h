#pragma once

#include <chrono>

namespace rays {

// Where a backend is pumped from: a wait, where presenting costs the program
// nothing (its countdown runs to absolute deadlines), or a poll while the
// program works, where presenting would lengthen the drawing or the frame.
enum class PumpContext { Waiting, Working };

// When a backend presents a changed picture: at most once per refresh
// interval, from a wait whenever one comes along; from a poll only when the
// program has not waited for a whole interval (as during the drawing), since
// a wait is sure to follow otherwise; and at once after an expose, a resize
// or a return from a stop.
class RefreshPacing {
public:
    using Clock = std::chrono::steady_clock;

    explicit RefreshPacing(Clock::duration interval) : interval_(interval) {}

    void setInterval(Clock::duration interval) { interval_ = interval; }
    void changed() { changed_ = true; }
    void redrawNow() { redrawNow_ = true; }

    // True when the backend should present now; it is then taken as done.
    bool due(Clock::time_point now, PumpContext context) {
        if (context == PumpContext::Waiting) lastWait_ = now;
        if (!changed_ && !redrawNow_) return false;
        if (!redrawNow_) {
            if (now - lastPresent_ < interval_) return false;
            if (context == PumpContext::Working && now - lastWait_ < interval_) return false;
        }
        changed_ = redrawNow_ = false;
        lastPresent_ = now;
        return true;
    }

private:
    Clock::duration interval_;
    Clock::time_point lastPresent_{};
    Clock::time_point lastWait_{};
    bool changed_ = false;
    bool redrawNow_ = false;
};

}  // namespace rays
