#pragma once

#include <chrono>
#include <optional>
#include <string_view>

#include "picture/refresh_pacing.h"
#include "seam/key_string.h"
#include "seam/page.h"

namespace rays {

// Where the visible page is shown: a desktop window or the terminal. The
// native platform drives it from its waits and polls, on the program's one
// thread, and sleeps between them on eventDescriptor() until
// nextPresentDue().
class PictureBackend {
public:
    using Clock = std::chrono::steady_clock;

    virtual ~PictureBackend() = default;

    // The visible page changed; the backend shows it within one refresh. It
    // may keep the reference, which stays valid for the whole run.
    virtual void show(const Page& visible) = 0;
    // Handles pending events (redraws, resizes, keys, closing) and presents
    // a changed page when a refresh is due. May end the program (ProgramEnd).
    virtual void pump() = 0;
    // True when keys are typed into the picture itself (a window); false when
    // they come from the terminal it is drawn in.
    virtual bool ownsKeyboard() const = 0;
    // The next key typed into the picture's own window that pump() has seen.
    virtual std::optional<KeyString> takeKey() = 0;

    // When pump() has a changed page to present; empty when nothing waits
    // (no change, or nowhere to show it, as in a hidden window).
    virtual std::optional<Clock::time_point> nextPresentDue() const = 0;
    // A descriptor that becomes readable when the backend has events for
    // pump(); -1 when it has none of its own.
    virtual int eventDescriptor() const { return -1; }
    // True when events were already read from eventDescriptor() and wait in
    // a queue, where a sleep on the descriptor would not see them.
    virtual bool eventsQueued() { return false; }

    // A title for the picture's window or terminal (the frame delay, say);
    // ignored where there is none to set.
    virtual void setTitle(std::string_view) {}
};

}  // namespace rays
