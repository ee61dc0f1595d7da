/*
 * Tries out a Wayland display on a short-lived connection and puts into words what would keep a
 * window from getting keys there. It asks for the registry and then for a sync, and handles events
 * until the sync is answered, the connection fails or the time is up. The listeners report through
 * one Globals on the caller's stack, so the proxies are destroyed before it goes out of scope.
 */
#include "wayland/wayland_guard.h"

#include <poll.h>
#include <wayland-client.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace rays {

namespace {

using Clock = std::chrono::steady_clock;

struct Globals {
    bool seat = false;
    bool listed = false;  // the registry has told every global it had
};

void global(void* data, wl_registry*, std::uint32_t, const char* interface, std::uint32_t) {
    if (std::strcmp(interface, wl_seat_interface.name) == 0)
        static_cast<Globals*>(data)->seat = true;
}
// Nothing to do, but libwayland calls through the listener table, so the event needs a function.
void globalRemoved(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener registryListener{global, globalRemoved};

// The display handles requests in order, so this answer follows the globals announced for the
// registry request; only then does a missing seat mean there is none.
void synced(void* data, wl_callback*, std::uint32_t) { static_cast<Globals*>(data)->listed = true; }
const wl_callback_listener syncListener{synced};

enum class Answer { Answered, Broken, Silent };

// wl_display_roundtrip, but one that gives up at `deadline`: libwayland's own
// waits for ever on a compositor that never answers.
Answer roundTrip(wl_display* display, const Globals& globals, Clock::time_point deadline) {
    while (!globals.listed) {
        // Fails while events are still queued, so these are dispatched first. Once it succeeds,
        // each way out must read or cancel.
        while (wl_display_prepare_read(display) != 0)
            if (wl_display_dispatch_pending(display) < 0) return Answer::Broken;
        if (wl_display_flush(display) < 0 && errno != EAGAIN) {
            wl_display_cancel_read(display);
            return Answer::Broken;
        }
        // Rounded up, so that a last 0.4 ms waits 1 ms and is not taken for the deadline.
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            wl_display_cancel_read(display);
            return Answer::Silent;
        }
        pollfd watched{wl_display_get_fd(display), POLLIN, 0};
        if (::poll(&watched, 1, static_cast<int>(left)) <= 0) {
            // Nothing yet, or a signal: look again until the deadline.
            wl_display_cancel_read(display);
            continue;
        }
        // Reading uses up the prepared read, even on failure, so nothing is cancelled here.
        if (wl_display_read_events(display) < 0 || wl_display_dispatch_pending(display) < 0)
            return Answer::Broken;
    }
    return Answer::Answered;
}

}  // namespace

std::optional<std::string> waylandDisplayProblem(const std::string& name,
                                                 std::chrono::seconds patience) {
    const std::string shown = name.empty() ? "wayland-0" : name;
    wl_display* display = wl_display_connect(name.empty() ? nullptr : name.c_str());
    if (!display)
        return "cannot connect to the Wayland display " + shown + ": " + std::strerror(errno);
    Globals globals;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registryListener, &globals);
    wl_callback* sync = wl_display_sync(display);
    wl_callback_add_listener(sync, &syncListener, &globals);
    const Answer answer = roundTrip(display, globals, Clock::now() + patience);
    // Fetched now because disconnecting frees the display that holds it.
    const int error = wl_display_get_error(display);
    wl_callback_destroy(sync);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    switch (answer) {
        case Answer::Silent:
            return "the Wayland display " + shown + " took the connection but did not answer in " +
                   std::to_string(patience.count()) + " s";
        case Answer::Broken:
            return "the Wayland display " + shown +
                   " broke the connection: " + std::strerror(error ? error : errno);
        case Answer::Answered: break;
    }
    if (!globals.seat)
        return "the Wayland display " + shown +
               " offers no seat, so no key could reach a window there";
    return std::nullopt;
}

}  // namespace rays
