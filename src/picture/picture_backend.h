#pragma once

#include <chrono>
#include <optional>
#include <string_view>

#include "seam/key_string.h"
#include "seam/page.h"

namespace rays {

// Where a key typed into a picture goes as soon as it is decoded: the front
// end, which decides which of the program's polls meets it.
class KeySink {
public:
    virtual void keyTyped(const KeyString& key) = 0;

protected:
    ~KeySink() = default;
};

// What the front end learns from a picture besides its keys: each page the
// picture put on view, as the picture presented it (a recording is made of
// exactly these), and any stir of the person before it (a key of any kind
// pressed, the pointer moved), which ends a screensaver.
class PictureWatcher {
public:
    using Clock = std::chrono::steady_clock;

    // `page` is what the screen now shows, from `when` on; the reference is
    // good only for the call.
    virtual void presented(const Page& page, Clock::time_point when) = 0;
    virtual void stirred() = 0;

protected:
    ~PictureWatcher() = default;
};

// Where the visible page is shown: a desktop window, the terminal, a web
// page's canvas. Each back end owns the keys typed into it. The platform
// drives it from its waits and polls, on the program's one thread, and sleeps
// between them on eventDescriptor() until nextDue().
class PictureBackend {
public:
    using Clock = std::chrono::steady_clock;

    virtual ~PictureBackend() = default;

    // The visible page changed; the backend shows it within one refresh. It
    // may keep the reference, which stays valid for the whole run; `stamp`
    // names what the page holds until the next call.
    virtual void show(const Page& visible, PageStamp stamp) = 0;
    // Handles pending events (redraws, resizes, closing), hands every key
    // typed into the picture to `keys` in the order typed, and presents a
    // changed page when a refresh is due. May end the program (ProgramEnd).
    virtual void pump(KeySink& keys) = 0;

    // When pump() next has work that no event announces: a changed page to
    // present, or bytes read from a terminal that settle into a key (a lone
    // Esc) if no more come. Empty when nothing waits, as in a hidden window.
    virtual std::optional<Clock::time_point> nextDue() const = 0;
    // The earliest a page shown now would be presented, as when nextDue()
    // would be were a page shown; empty where nothing would be (a hidden
    // window) or the back end presents at once.
    virtual std::optional<Clock::time_point> nextRefresh() const { return std::nullopt; }
    // A descriptor that becomes readable when the backend has events or keys
    // for pump(); -1 when it has none of its own.
    virtual int eventDescriptor() const { return -1; }
    // A sleep on eventDescriptor() ended; `quiet` when it ran out with the
    // descriptor quiet, so that the next pump() may take it that nothing
    // came before.
    virtual void afterSleep(bool /*quiet*/) {}
    // A descriptor that pump() has bytes waiting for, which becomes writable
    // when they can go on; -1 when nothing waits.
    virtual int outputDescriptor() const { return -1; }
    // True when the backend has events that no descriptor announces (a
    // window under a driver that gives none), so that a sleep cannot see
    // them coming.
    virtual bool eventsUnannounced() const { return false; }
    // True when events were already read from eventDescriptor() and wait in
    // a queue, where a sleep on the descriptor would not see them.
    virtual bool eventsQueued() { return false; }

    // A title for the picture's window or terminal (the frame delay, say);
    // ignored where there is none to set.
    virtual void setTitle(std::string_view) {}

    // Who hears of each present and each stir; null for nobody.
    void watch(PictureWatcher* watcher) { watcher_ = watcher; }

protected:
    // For the back end, right after a present has put `page` on view.
    void presented(const Page& page) {
        if (watcher_) watcher_->presented(page, Clock::now());
    }
    void stirred() {
        if (watcher_) watcher_->stirred();
    }

private:
    PictureWatcher* watcher_ = nullptr;
};

}  // namespace rays
