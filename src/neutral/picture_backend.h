#pragma once

#include <chrono>
#include <optional>

#include "seam/page.h"
#include "seam/key_string.h"
#include "neutral/refresh_pacing.h"

namespace rays {

// Where the visible page is shown: a desktop window or the terminal. The
// native platform drives it from its waits and polls, on the program's one
// thread.
class PictureBackend {
public:
    using Clock = std::chrono::steady_clock;

    virtual ~PictureBackend() = default;

    // The visible page changed; the backend shows it within one refresh. It
    // may keep the reference, which stays valid for the whole run.
    virtual void show(const Page& visible) = 0;
    // Handles pending events (redraws, resizes, keys, closing) and presents
    // a changed page when a refresh is due. May end the program (ProgramEnd).
    virtual void pump(PumpContext context) = 0;
    // True when keys are typed into the picture itself (a window); false when
    // they come from the terminal it is drawn in.
    virtual bool ownsKeyboard() const = 0;
    // The next key typed into the picture's own window that pump() has seen.
    virtual std::optional<KeyString> takeKey() = 0;
    // The longest the platform may sleep before calling pump() again.
    virtual Clock::duration pumpInterval() const = 0;
};

}  // namespace rays
