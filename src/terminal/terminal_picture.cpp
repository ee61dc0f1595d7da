#include "terminal/terminal_picture.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdlib>
#include <string_view>

#include "posix/signals.h"
#include "posix/write_all.h"
#include "terminal/kitty_graphics.h"
#include "terminal/terminal_capabilities.h"
#include "terminal/terminal_detection.h"

namespace rays {

namespace {
// Alternate screen, cursor hidden; and back: attributes reset, any open
// synchronized update closed, cursor shown, main screen. Without colours the
// screen is cleared in the terminal's own background. With a title stack the
// terminal's own title is pushed first and popped last.
constexpr std::string_view PushTitle = "\x1b[22;2t";
constexpr std::string_view PopTitle = "\x1b[23;2t";
constexpr std::string_view EnterScreen = "\x1b[?1049h\x1b[?25l";
constexpr std::string_view BlackBackground = "\x1b[40m";
constexpr std::string_view Clear = "\x1b[2J";
constexpr std::string_view LeaveScreen = "\x1b[0m\x1b[?2026l\x1b[?25h\x1b[?1049l";
// xterm's reports of every move of the pointer (1003), in SGR's form (1006),
// which no coordinate can turn into other bytes; and off again, in the
// reverse order.
constexpr std::string_view ReportPointer = "\x1b[?1003h\x1b[?1006h";
constexpr std::string_view StopReportingPointer = "\x1b[?1006l\x1b[?1003l";

// The sequences as the restore paths read them, signal handlers included:
// made before they are handed over, never changed while they are in use.
struct Sequence {
    std::array<char, 128> text{};
    std::size_t length = 0;
    void add(std::string_view part) {
        std::copy(part.begin(), part.end(), text.begin() + static_cast<std::ptrdiff_t>(length));
        length += part.size();
    }
};
Sequence enterText;
Sequence leaveText;
// The same with what the terminal's answers add: kitty's keyboard protocol
// pushed and popped, kitty's image deleted.
Sequence enterTaken;
Sequence leaveTaken;

void makeSequences(TerminalCapabilities capabilities, TerminalPicture::Pointer pointer) {
    const bool colours = capabilities.colours != TerminalColours::None;
    const bool pointerReported = pointer == TerminalPicture::Pointer::Stirs;
    enterText = {};
    if (capabilities.titleStack) enterText.add(PushTitle);
    enterText.add(EnterScreen);
    if (pointerReported) enterText.add(ReportPointer);
    if (colours) enterText.add(BlackBackground);
    enterText.add(Clear);
    leaveText = {};
    if (pointerReported) leaveText.add(StopReportingPointer);
    leaveText.add(LeaveScreen);
    if (capabilities.titleStack) leaveText.add(PopTitle);
}

// kitty's keyboard protocol, its first level: Esc, and keys with Ctrl or Alt,
// come as ESC [ code ; modifiers u, so a lone Esc needs no wait. Pushed on
// the alternate screen's own stack, and popped before leaving it.
constexpr char PushKeyboardProtocol[] = "\x1b[>1u";
constexpr char PopKeyboardProtocol[] = "\x1b[<u";

volatile std::sig_atomic_t resized = 0;
extern "C" void noteResize(int) { resized = 1; }

}  // namespace

std::unique_ptr<TerminalPicture> TerminalPicture::open(TerminalModes& modes, Keys keys,
                                                       Pointer pointer, TerminalGraphics graphics,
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
    // The pointer's reports come in with the keys: with none read, none asked.
    TerminalModes::setScreenSequences("", "");
    makeSequences(*capabilities, keys == Keys::ReadTerminal ? pointer : Pointer::Ignored);
    TerminalModes::setScreenSequences(enterText.text.data(), leaveText.text.data());
    writeAll(STDOUT_FILENO, {enterText.text.data(), enterText.length});
    picture->size_ = picture->currentSize();
    picture->takeTerminal(graphics);
    return picture;
}

void TerminalPicture::takeTerminal(TerminalGraphics asked) {
    // On the alternate screen already, so that a terminal that prints what
    // it does not understand prints it where the first frame clears it.
    if (keys_) {
        std::string typed;
        const char* term = std::getenv("TERM");
        const bool multiplexer = insideMultiplexer(term ? term : "", std::getenv("TMUX") != nullptr,
                                                   std::getenv("STY") != nullptr);
        replies_ = askTerminal(multiplexer ? QueriesWithoutKitty : TerminalQueries, typed);
        askedAt_ = currentSize();
        keys_->typedEarlier(typed);
    }
    graphics_ = chooseTerminalGraphics(asked, replies_);
    if (graphics_ != TerminalGraphics::Braille) {
        placePicture();
        // Pixels of unknown size cannot be placed: braille then.
        if (!placement_) graphics_ = TerminalGraphics::Braille;
    }
    const bool kitty = graphics_ == TerminalGraphics::Kitty;
    if (!kitty && !replies_.keyboardProtocol) return;
    enterTaken = enterText;
    leaveTaken = {};
    if (kitty) leaveTaken.add(KittyDeleteImage);
    if (replies_.keyboardProtocol) {
        enterTaken.add(PushKeyboardProtocol);
        leaveTaken.add(PopKeyboardProtocol);
    }
    leaveTaken.add({leaveText.text.data(), leaveText.length});
    TerminalModes::setScreenSequences(enterTaken.text.data(), leaveTaken.text.data());
    if (replies_.keyboardProtocol) writeAll(STDOUT_FILENO, PushKeyboardProtocol);
}

void TerminalPicture::placePicture() {
    winsize ws{};
    const PixelSize kernel = ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0
                                 ? PixelSize{ws.ws_xpixel, ws.ws_ypixel}
                                 : PixelSize{};
    const auto pixels = terminalPixels(size_, kernel, replies_, askedAt_);
    const auto largest =
        graphics_ == TerminalGraphics::Sixel ? replies_.largestSixel : std::nullopt;
    placement_ = pixels ? placePixelPicture(size_, *pixels, largest) : std::nullopt;
}

FrameSource& TerminalPicture::frames() {
    switch (graphics_) {
        case TerminalGraphics::Kitty: return kitty_;
        case TerminalGraphics::Sixel: return sixel_;
        default: return braille_;
    }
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

void TerminalPicture::show(const Page& visible, PageStamp stamp) {
    visible_ = &visible;
    visibleStamp_ = stamp;
    pacing_.changed();
}

std::optional<TerminalPicture::Clock::time_point> TerminalPicture::nextDue() const {
    std::optional<Clock::time_point> due = visible_ ? pacing_.nextDue() : std::nullopt;
    if (const auto settle = keys_ ? keys_->settleDeadline() : std::nullopt)
        due = due ? std::min(*due, *settle) : *settle;
    return due;
}

void TerminalPicture::pump(KeySink& keys) {
    if (keys_) {
        keys_->readInto(keys);
        if (keys_->takePointerReport()) stirred();
    }
    // Both a resize and a return from a stop (after which the screen may
    // hold anything) call for a fresh fit and a full redraw.
    const bool resumed = takeResumed();
    if (resized || resumed) {
        resized = 0;
        size_ = currentSize();
        // foot tells its pixels only a moment after it starts, with a resize.
        if (graphics_ != TerminalGraphics::Braille) placePicture();
        if (resumed) {
            // The stop wrote out the rest of the last frame, or, after a
            // SIGSTOP, it never will be: either way the screen is redrawn.
            const StopsHeldBack held;
            TerminalModes::setUnsentOutput({});
            sender_.startAfresh(frames());
            // The leave popped the title, and the enter pushed the
            // terminal's own again.
            titleUnsent_ = {};
            if (wantedTitle_.empty()) wantedTitle_ = title_;
        } else {
            frames().forceFullRedraw();  // after what is part way out
        }
        pacing_.redrawNow();
    }
    // Before a new frame, the rest of the last: a sixel in a large terminal
    // is several times what a pty takes at once, and sent only at refreshes
    // it would take several, dropping the frames between.
    if (!unsent().empty()) sendRest();
    if (visible_ && pacing_.due(Clock::now()) && !refresh()) pacing_.presentedNothing();
}

int TerminalPicture::outputDescriptor() const { return unsent().empty() ? -1 : STDOUT_FILENO; }

void TerminalPicture::sendRest() {
    const StopsHeldBack held;
    if (!titleUnsent_.empty()) {
        sendTitleRest();
    } else if (sender_.sendRest(frames(), output_) == FrameSent::Failed) {
        pacing_.changed();  // the next refresh draws everything
    } else {
        beginWantedTitle();
    }
    TerminalModes::setUnsentOutput(unsent());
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

void TerminalPicture::beginWantedTitle() {
    if (wantedTitle_.empty() || !sender_.unsent().empty()) return;
    title_.swap(wantedTitle_);
    wantedTitle_.clear();
    titleUnsent_ = title_;
    sendTitleRest();
}

void TerminalPicture::sendTitleRest() {
    const auto taken = output_.writeNow(titleUnsent_);
    titleUnsent_.remove_prefix(taken ? std::min(*taken, titleUnsent_.size()) : titleUnsent_.size());
}

bool TerminalPicture::refresh() {
    if (graphics_ == TerminalGraphics::Braille) {
        braille_.setTerminalSize(size_);
        braille_.show(*visible_, visibleStamp_);
    } else {
        PixelFrames& pixels = graphics_ == TerminalGraphics::Kitty
                                  ? static_cast<PixelFrames&>(kitty_)
                                  : static_cast<PixelFrames&>(sixel_);
        pixels.place(placement_);
        pixels.show(*visible_, visibleStamp_);
    }
    FrameSent sent = FrameSent::Dropped;
    {
        // A stop while a frame is being written would put the leave
        // sequence in the middle of it; held back, it acts between writes.
        const StopsHeldBack held;
        // What is part way out goes first; a title goes between frames,
        // never inside one.
        if (!titleUnsent_.empty()) sendTitleRest();
        if (titleUnsent_.empty()) {
            sent = sender_.send(frames(), output_);
            beginWantedTitle();
        }
        TerminalModes::setUnsentOutput(unsent());
    }
    // Lost, or a newer page held back behind the rest of the last: the next
    // refresh tries again. (A rest alone goes as soon as the terminal has
    // room, see pump().)
    if (sent == FrameSent::Dropped || sent == FrameSent::Failed || !titleUnsent_.empty() ||
        !wantedTitle_.empty())
        pacing_.changed();
    // The terminal shows this page from now on, even when it needed no
    // byte (its braille was the same as the last page's).
    if (sent == FrameSent::Whole || sent == FrameSent::Partly || sent == FrameSent::Nothing)
        presented(*visible_);
    return sent != FrameSent::Nothing || !titleUnsent_.empty();
}

}  // namespace rays
