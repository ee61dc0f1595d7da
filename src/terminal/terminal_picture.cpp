#include "terminal/terminal_picture.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>

#include "posix/signals.h"
#include "posix/write_all.h"
#include "terminal/terminal_capabilities.h"

namespace rays {

namespace {
// Alternate screen, cursor hidden; and back: attributes reset, any open
// synchronized update closed, cursor shown, main screen. Without colours the
// screen is cleared in the terminal's own background. With a title stack the
// terminal's own title is pushed first and popped last.
constexpr char EnterSequence[] = "\x1b[?1049h\x1b[?25l\x1b[40m\x1b[2J";
constexpr char EnterSequenceWithoutColours[] = "\x1b[?1049h\x1b[?25l\x1b[2J";
constexpr char EnterSequenceWithTitle[] = "\x1b[22;2t\x1b[?1049h\x1b[?25l\x1b[40m\x1b[2J";
constexpr char EnterSequenceWithTitleWithoutColours[] = "\x1b[22;2t\x1b[?1049h\x1b[?25l\x1b[2J";
constexpr char LeaveSequence[] = "\x1b[0m\x1b[?2026l\x1b[?25h\x1b[?1049l";
constexpr char LeaveSequenceWithTitle[] = "\x1b[0m\x1b[?2026l\x1b[?25h\x1b[?1049l\x1b[23;2t";

const char* enterSequence(TerminalCapabilities capabilities) {
    const bool colours = capabilities.colours != TerminalColours::None;
    if (capabilities.titleStack)
        return colours ? EnterSequenceWithTitle : EnterSequenceWithTitleWithoutColours;
    return colours ? EnterSequence : EnterSequenceWithoutColours;
}

const char* leaveSequence(TerminalCapabilities capabilities) {
    return capabilities.titleStack ? LeaveSequenceWithTitle : LeaveSequence;
}

volatile std::sig_atomic_t resized = 0;
extern "C" void noteResize(int) { resized = 1; }

// A stop while a frame is being written would put the leave sequence in the
// middle of it; held back, it acts between writes.
class StopsHeldBack {
public:
    StopsHeldBack() {
        sigset_t stop;
        sigemptyset(&stop);
        sigaddset(&stop, SIGTSTP);
        sigprocmask(SIG_BLOCK, &stop, &previous_);
    }
    ~StopsHeldBack() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }
    StopsHeldBack(const StopsHeldBack&) = delete;
    StopsHeldBack& operator=(const StopsHeldBack&) = delete;

private:
    sigset_t previous_;
};
}  // namespace

std::unique_ptr<TerminalPicture> TerminalPicture::open(TerminalModes& modes, Keys keys,
                                                       std::string& why) {
    if (::isatty(STDOUT_FILENO) != 1) {
        why = "standard output is not a terminal";
        return nullptr;
    }
    std::string reason;
    const auto capabilities = readTerminalCapabilities(reason);
    if (!capabilities) {
        why = "no picture in the terminal: " + reason;
        return nullptr;
    }
    std::unique_ptr<TerminalPicture> picture(new TerminalPicture(*capabilities));
    installSignalHandler(SIGWINCH, noteResize, SA_RESTART);

    modes.enterRaw();
    if (keys == Keys::ReadTerminal) picture->keys_.emplace(modes);
    const char* enter = enterSequence(*capabilities);
    TerminalModes::setScreenSequences(enter, leaveSequence(*capabilities));
    writeAll(STDOUT_FILENO, enter);
    picture->size_ = picture->currentSize();
    return picture;
}

TerminalPicture::~TerminalPicture() {
    signal(SIGWINCH, SIG_DFL);
    const StopsHeldBack held;
    TerminalModes::setUnsentOutput(unsent());
    TerminalModes::leave();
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

std::optional<TerminalPicture::Clock::time_point> TerminalPicture::nextDue() const {
    std::optional<Clock::time_point> due = visible_ ? pacing_.nextDue() : std::nullopt;
    if (const auto settle = keys_ ? keys_->settleDeadline() : std::nullopt)
        due = due ? std::min(*due, *settle) : *settle;
    return due;
}

void TerminalPicture::pump(KeySink& keys) {
    if (keys_) keys_->readInto(keys);
    // Both a resize and a return from a stop (after which the screen may
    // hold anything) call for a fresh fit and a full redraw.
    const bool resumed = takeResumed();
    if (resized || resumed) {
        resized = 0;
        size_ = currentSize();
        if (resumed) {
            // The stop wrote out the rest of the last frame, or, after a
            // SIGSTOP, it never will be: either way the screen is redrawn.
            const StopsHeldBack held;
            TerminalModes::setUnsentOutput({});
            sender_.startAfresh();
            // The leave popped the title, and the enter pushed the
            // terminal's own again.
            titleUnsent_ = {};
            if (wantedTitle_.empty()) wantedTitle_ = title_;
        } else {
            sender_.forceFullRedraw();  // after what is part way out
        }
        pacing_.redrawNow();
    }
    if (visible_ && pacing_.due(Clock::now()) && !refresh()) pacing_.presentedNothing();
}

std::string_view TerminalPicture::unsent() const {
    return titleUnsent_.empty() ? sender_.unsent() : titleUnsent_;
}

void TerminalPicture::setTitle(std::string_view text) {
    if (!capabilities_.titleStack) return;
    // Not into title_, which a title part way out may still be read from.
    wantedTitle_ = "\x1b]2;";
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) wantedTitle_ += c;
    }
    wantedTitle_ += '\x07';
    pacing_.changed();
}

void TerminalPicture::sendTitleRest() {
    const auto taken = output_.writeNow(titleUnsent_);
    titleUnsent_.remove_prefix(taken ? std::min(*taken, titleUnsent_.size()) : titleUnsent_.size());
}

bool TerminalPicture::refresh() {
    renderBraillePicture(*visible_, size_, grid_);
    FrameSent sent = FrameSent::Dropped;
    {
        const StopsHeldBack held;
        // What is part way out goes first; a title goes between frames,
        // never inside one.
        if (!titleUnsent_.empty()) sendTitleRest();
        if (titleUnsent_.empty()) {
            sent = sender_.send(grid_, output_);
            if (!wantedTitle_.empty() && sender_.unsent().empty()) {
                title_.swap(wantedTitle_);
                wantedTitle_.clear();
                titleUnsent_ = title_;
                sendTitleRest();
            }
        }
        TerminalModes::setUnsentOutput(unsent());
    }
    // Not all out, or lost: the next refresh tries again once it is due.
    if (sent == FrameSent::Partly || sent == FrameSent::Dropped || sent == FrameSent::Failed ||
        !titleUnsent_.empty() || !wantedTitle_.empty())
        pacing_.changed();
    // The terminal shows this page from now on, even when it needed no
    // byte (its braille was the same as the last page's).
    if (sent == FrameSent::Whole || sent == FrameSent::Partly || sent == FrameSent::Nothing)
        presented(*visible_);
    return sent != FrameSent::Nothing || !titleUnsent_.empty();
}

}  // namespace rays
