#include "terminal/pixel_frames.h"

#include <charconv>

#include "terminal/kitty_graphics.h"
#include "terminal/sixel_encoder.h"

namespace rays {

namespace {

constexpr std::string_view BeginSynchronized = "\x1b[?2026h";
constexpr std::string_view EndSynchronized = "\x1b[?2026l";
// Black as the picture's own, 0 0 0: a terminal's colour 0 may be another
// (foot's is 0x222222), and the picture sits centred on black. Every
// terminal that shows pixels knows the 24-bit form.
constexpr std::string_view BlackBackground = "\x1b[48;2;0;0;0m";
constexpr std::string_view TouchCorner = "\x1b[48;2;0;0;0m\x1b[H ";

void appendNumber(std::string& out, int value) {
    char digits[12];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, result.ptr);
}

void appendCursorTo(std::string& out, int col, int row) {
    out += "\x1b[";
    appendNumber(out, row + 1);
    out += ';';
    appendNumber(out, col + 1);
    out += 'H';
}

}  // namespace

void PixelFrames::place(std::optional<PixelPlacement> placement) {
    if (placement == wanted_) return;
    wanted_ = placement;
    redraw_ = true;
}

bool PixelFrames::takeRedraw() {
    if (!redraw_) return false;
    redraw_ = false;
    if (placement_ != wanted_) {
        placement_ = wanted_;
        memo_.clear();
    }
    return true;
}

void PixelFrames::appendClear(std::string& out) {
    out += BlackBackground;
    out += "\x1b[2J";
}

std::string_view SixelFrames::nextFrame() {
    const bool redraw = takeRedraw();
    if (redraw) shown_ = 0;
    if (!page_ || !placement_) {
        if (!redraw) return {};
        cleared_.clear();
        appendClear(cleared_);
        return cleared_;
    }
    const PageMemo::Found found = memo_.find(*page_, stamp_);
    std::string& sixel = sixels_[found.slot];
    if (found.fresh) {
        const PixelPlacement& at = *placement_;
        scalePicture(*page_, at.picture.width, at.picture.height, scaled_);
        sixel.clear();
        sixel += BeginSynchronized;
        appendCursorTo(sixel, at.col, at.row);
        appendSixel(scaled_, at.offsetX(), at.offsetY(), sixel);
        sixel += EndSynchronized;
    }
    if (found.id == shown_) return {};
    shown_ = found.id;
    if (!redraw) return sixel;
    cleared_.clear();
    appendClear(cleared_);
    cleared_ += sixel;
    return cleared_;
}

std::string_view KittyFrames::nextFrame() {
    out_.clear();
    if (takeRedraw()) {
        // Whatever the terminal held of the image is gone with it, and its
        // frames are sent again as the pages come.
        if (current_ != 0) out_ += KittyDeleteImage;
        appendClear(out_);
        memo_.clear();
        framesMade_ = current_ = 0;
        stopped_ = false;
    }
    if (!page_ || !placement_) return out_;
    const PixelPlacement& at = *placement_;
    const PageMemo::Found found = memo_.find(*page_, stamp_);
    const int frame = static_cast<int>(found.slot) + 1;
    if (found.fresh) {
        scalePicture(*page_, at.picture.width, at.picture.height, scaled_);
        const std::string pixels = kittyPixels(scaled_);
        const int width = at.picture.width, height = at.picture.height;
        if (framesMade_ == 0) {
            appendCursorTo(out_, at.col, at.row);
            appendKittyFrame(out_, KittyFrame::NewImage, frame, width, height, pixels, at.offsetX(),
                             at.offsetY());
            framesMade_ = current_ = 1;
        } else if (frame > framesMade_) {
            appendKittyFrame(out_, KittyFrame::Add, frame, width, height, pixels);
            framesMade_ = frame;
        } else {
            appendKittyFrame(out_, KittyFrame::Replace, frame, width, height, pixels);
        }
        if (framesMade_ > 1 && !stopped_) {
            appendKittyStopPlayback(out_);
            stopped_ = true;
        }
    }
    if (frame != current_) {
        current_ = frame;
        // The animation's every refresh: bytes made once.
        if (out_.empty()) return switchTo(frame);
        appendSwitch(out_, frame);
    } else if (!out_.empty()) {
        out_ += TouchCorner;
    }
    return out_;
}

// kitty (0.26) draws a new frame only once something else on the screen
// changes too: a blank written over the blank in the corner is enough.
void KittyFrames::appendSwitch(std::string& out, int frame) {
    appendKittyFrameSwitch(out, frame);
    out += TouchCorner;
}

std::string_view KittyFrames::switchTo(int frame) {
    std::string& bytes = switches_[static_cast<std::size_t>(frame - 1)];
    if (bytes.empty()) appendSwitch(bytes, frame);
    return bytes;
}

}  // namespace rays
