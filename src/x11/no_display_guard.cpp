// The display guard of a build without Xlib: there is no X11 display to guard, and the window's
// library reaches whatever display it finds on its own.

#include "x11/display_guard.h"

namespace rays {

DisplayAnswer probeDisplay(const std::string&, std::chrono::milliseconds) {
    return DisplayAnswer::Answered;
}

void endOnLostDisplay() {}

void setX11Title(::_XDisplay*, unsigned long, std::string_view) {}

unsigned long rootWindowOf(const char*) { return 0; }

void watchHostWindow(::_XDisplay*, unsigned long) {}

bool hostWindowGone() { return false; }

void hostWindowEnded() {}

}  // namespace rays
