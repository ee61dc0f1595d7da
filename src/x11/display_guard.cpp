#include "x11/display_guard.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "posix/signals.h"
#include "posix/write_all.h"

namespace rays {

namespace {

struct Probe {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    bool answered = false;
};

extern "C" int leaveOnLostDisplay(Display*) {
    runCrashRestorer();
    // The character screen blank, as at every end; what is written after it stays readable.
    if (::isatty(STDOUT_FILENO) == 1) {
        static const char clear[] = "\x1b[H\x1b[2J";
        writeAll(STDOUT_FILENO, {clear, sizeof clear - 1});
    }
    static const char reason[] = "rays: lost the connection to the display\n";
    writeAll(STDERR_FILENO, {reason, sizeof reason - 1});
    ::_exit(1);
}

Window hostWindow = 0;
std::atomic<bool> hostGone{false};
XErrorHandler handlerBefore = nullptr;

extern "C" int noteHostWindowErrors(Display* display, XErrorEvent* error) {
    // A window that has gone makes BadWindow for requests about it and
    // BadDrawable for drawing into it; either says the screensaver is over.
    if (hostWindow != 0 && error->resourceid == hostWindow &&
        (error->error_code == BadWindow || error->error_code == BadDrawable)) {
        hostGone = true;
        return 0;
    }
    return handlerBefore ? handlerBefore(display, error) : 0;
}

}  // namespace

DisplayAnswer probeDisplay(const std::string& name, std::chrono::milliseconds patience) {
    // The probe runs on a thread of its own, which is simply left behind, still waiting, when
    // the server stays silent: Xlib offers no way to interrupt a connection being opened.
    auto probe = std::make_shared<Probe>();
    // The thread takes no signal: a stop or an end signal must reach the
    // program's own thread, which holds them back around every write.
    sigset_t all, previous;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &previous);
    std::thread prober;
    try {
        prober = std::thread([probe, name] {
            Display* display = XOpenDisplay(name.c_str());
            if (display) {
                XSync(display, False);
                XCloseDisplay(display);
            }
            const std::lock_guard<std::mutex> lock(probe->mutex);
            probe->finished = true;
            probe->answered = display != nullptr;
            probe->done.notify_all();
        });
    } catch (const std::system_error&) {
        // No thread to be had (a process limit): open the display without
        // the guard rather than not at all.
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        return DisplayAnswer::Answered;
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    prober.detach();
    std::unique_lock<std::mutex> lock(probe->mutex);
    if (!probe->done.wait_for(lock, patience, [&] { return probe->finished; }))
        return DisplayAnswer::Silent;
    return probe->answered ? DisplayAnswer::Answered : DisplayAnswer::Refused;
}

void endOnLostDisplay() { XSetIOErrorHandler(leaveOnLostDisplay); }

unsigned long rootWindowOf(const char* displayName) {
    Display* display = XOpenDisplay(displayName);
    if (!display) return 0;
    const Window root = DefaultRootWindow(display);
    XCloseDisplay(display);
    return root;
}

void watchHostWindow(Display* display, unsigned long window) {
    hostWindow = window;
    const XErrorHandler before = XSetErrorHandler(noteHostWindowErrors);
    if (before != noteHostWindowErrors) handlerBefore = before;
    // Other clients' masks on the window are their own; this adds to the
    // picture connection's.
    XWindowAttributes attributes;
    long mask = 0;
    if (XGetWindowAttributes(display, window, &attributes) != 0) mask = attributes.your_event_mask;
    XSelectInput(display, window, mask | StructureNotifyMask | ExposureMask);
    XSync(display, False);
}

bool hostWindowGone() { return hostGone; }

void hostWindowEnded() { hostGone = true; }

void setX11Title(Display* display, unsigned long xwindow, std::string_view utf8) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(utf8.data());
    const int length = static_cast<int>(utf8.size());
    const Atom utf8String = XInternAtom(display, "UTF8_STRING", False);
    for (const char* property : {"_NET_WM_NAME", "_NET_WM_ICON_NAME"})
        XChangeProperty(display, xwindow, XInternAtom(display, property, False), utf8String, 8,
                        PropModeReplace, bytes, length);
    std::string latin1;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        const std::size_t size = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        if (size == 2 && i + 1 < utf8.size() && lead <= 0xC3)
            latin1 += static_cast<char>(((lead & 0x03) << 6) |
                                        (static_cast<unsigned char>(utf8[i + 1]) & 0x3F));
        else
            latin1 += size == 1 ? static_cast<char>(lead) : '?';
        i += size;
    }
    XChangeProperty(display, xwindow, XA_WM_NAME, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(latin1.data()),
                    static_cast<int>(latin1.size()));
    XFlush(display);
}

}  // namespace rays
