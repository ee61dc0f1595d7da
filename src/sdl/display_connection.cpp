#include "sdl/display_connection.h"

#include <X11/Xlib.h>
#include <unistd.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "posix/signals.h"

namespace rays {

namespace {

struct Probe {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    bool answered = false;
};

void writeString(int fd, const char* text, std::size_t length) {
    while (length > 0) {
        const ssize_t written = ::write(fd, text, length);
        if (written <= 0) return;
        text += written;
        length -= static_cast<std::size_t>(written);
    }
}

extern "C" int leaveOnLostDisplay(Display*) {
    runCrashRestorer();
    // The character screen blank, as at every end; what is written after it stays readable.
    if (::isatty(STDOUT_FILENO) == 1) {
        static const char clear[] = "\x1b[H\x1b[2J";
        writeString(STDOUT_FILENO, clear, sizeof clear - 1);
    }
    static const char reason[] = "rays: lost the connection to the display\n";
    writeString(STDERR_FILENO, reason, sizeof reason - 1);
    ::_exit(1);
}

}  // namespace

DisplayAnswer probeDisplay(const std::string& name, std::chrono::milliseconds patience) {
    // The probe runs on a thread of its own, which is simply left behind, still waiting, when
    // the server stays silent: Xlib offers no way to interrupt a connection being opened.
    auto probe = std::make_shared<Probe>();
    std::thread([probe, name] {
        Display* display = XOpenDisplay(name.c_str());
        if (display) {
            XSync(display, False);
            XCloseDisplay(display);
        }
        const std::lock_guard<std::mutex> lock(probe->mutex);
        probe->finished = true;
        probe->answered = display != nullptr;
        probe->done.notify_all();
    }).detach();
    std::unique_lock<std::mutex> lock(probe->mutex);
    if (!probe->done.wait_for(lock, patience, [&] { return probe->finished; }))
        return DisplayAnswer::Silent;
    return probe->answered ? DisplayAnswer::Answered : DisplayAnswer::Refused;
}

void endOnLostDisplay() { XSetIOErrorHandler(leaveOnLostDisplay); }

}  // namespace rays
