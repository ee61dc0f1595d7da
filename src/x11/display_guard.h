#pragma once

#include <chrono>
#include <string>
#include <string_view>

struct _XDisplay;  // Xlib's Display

namespace rays {

// What the program does with an X11 display itself, beside the window's library (SDL), which
// opens and uses its own connection through Xlib. Nothing here needs that library, and where
// the build has no Xlib these do nothing (see no_display_guard.cpp).

enum class DisplayAnswer {
    Answered,  // a server that completed the connection
    Refused,   // no server there, or one that turned the connection away
    Silent,    // a server that took the connection and did not answer in time
};

// Opens a connection of its own to the named display and waits at most `patience` for the
// server to answer it. A server that is stopped, or something else listening at its socket,
// takes a connection and never answers, and Xlib - inside SDL's start-up, too - would wait
// for ever; the program asks first, so as to give up instead.
DisplayAnswer probeDisplay(const std::string& name, std::chrono::milliseconds patience);

// From now on a display connection that breaks (the server ends or goes away) ends the
// program at once: the terminal put back and blanked, the reason on standard error, status
// 1. Xlib allows nothing else: its handler for a broken connection must not return.
void endOnLostDisplay();

// Gives an X11 window the title in UTF-8 whatever the locale: SDL converts a title through
// the C library's locale, which in the default "C" locale leaves the title window managers show
// (_NET_WM_NAME) as it was when any character is not ASCII. WM_NAME, Latin-1 by the ICCCM, gets
// a '?' for each character beyond it.
void setX11Title(::_XDisplay* display, unsigned long window, std::string_view utf8);

// The root window of the named display (empty: $DISPLAY), through a connection of its own; 0
// when the display cannot be opened.
unsigned long rootWindowOf(const char* displayName);

// Watches a window that another program made and owns (a screensaver's), on the connection
// the picture draws through: its resizes, exposures and end arrive as events, and an error
// about it (drawing into it once it is gone) marks it gone instead of letting Xlib's default
// handler print it and end the program. Errors about anything else go on to the handler
// there was.
void watchHostWindow(::_XDisplay* display, unsigned long window);
// True once the watched window has gone away, or an error said it had.
bool hostWindowGone();
// Marks the watched window gone (its DestroyNotify came).
void hostWindowEnded();

}  // namespace rays
