#include "terminal/terminal_picture.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <csignal>

#include "posix/signals.h"
#include "posix/write_all.h"

namespace rays {

namespace {
// Alternate screen, cursor hidden; and back: attributes reset, any open
// synchronized update closed, cursor shown, main screen.
constexpr char EnterSequence[] = "\x1b[?1049h\x1b[?25l\x1b[40m\x1b[2J";
constexpr char LeaveSequence[] = "\x1b[0m\x1b[?2026l\x1b[?25h\x1b[?1049l";

volatile std::sig_atomic_t resized = 0;
extern "C" void noteResize(int) { resized = 1; }
}  // namespace

std::unique_ptr<TerminalPicture> TerminalPicture::open(TerminalModes& modes) {
    if (::isatty(STDOUT_FILENO) != 1) return nullptr;
    std::unique_ptr<TerminalPicture> picture(new TerminalPicture(modes));
    installSignalHandler(SIGWINCH, noteResize, SA_RESTART);

    modes.enterRaw();
    TerminalModes::setScreenSequences(EnterSequence, LeaveSequence);
    writeAll(STDOUT_FILENO, EnterSequence);
    picture->size_ = picture->currentSize();
    return picture;
}

TerminalPicture::~TerminalPicture() {
    signal(SIGWINCH, SIG_DFL);
    writeAll(STDOUT_FILENO, LeaveSequence);
    TerminalModes::setScreenSequences("", "");
}

TerminalSize TerminalPicture::currentSize() const {
    winsize ws{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0)
        return {80, 24};
    return {ws.ws_col, ws.ws_row};
}

void TerminalPicture::show(const Page& visible) {
    visible_ = &visible;
    pacing_.changed();
}

void TerminalPicture::pump(PumpContext context) {
    // Both a resize and a return from a stop (after which the screen may
    // hold anything) call for a fresh fit and a full redraw.
    const bool resumed = takeResumed();
    if (resized || resumed) {
        resized = 0;
        size_ = currentSize();
        writer_.forceFullRedraw();
        pacing_.redrawNow();
    }
    if (visible_ && pacing_.due(Clock::now(), context)) refresh();
}

void TerminalPicture::refresh() {
    renderBraillePicture(*visible_, size_, grid_);
    const std::string_view frame = writer_.nextFrame(grid_);
    if (!frame.empty()) writeAll(STDOUT_FILENO, frame);
}

}  // namespace rays
