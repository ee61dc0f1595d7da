#pragma once

#include <chrono>
#include <string>

namespace rays {

// The program's side of an X11 display connection, which SDL opens and uses through Xlib.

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

}  // namespace rays
