#include "display/paged_display.h"

#include <algorithm>
#include <atomic>
#include <numeric>
#include <string>

#include "runtime/run_time_error.h"

namespace rays {

namespace {
// One count for every display in the process: a picture kept open from one
// run to the next must never meet an old stamp naming new colours.
std::atomic<PageStamp> lastStamp{NoStamp};
}  // namespace

PageStamp PagedDisplay::stamp(int number) {
    PageStamp& stamp = stamps_[static_cast<std::size_t>(number)];
    if (stamp == NoStamp) stamp = lastStamp.fetch_add(1, std::memory_order_relaxed) + 1;
    return stamp;
}

Page& PagedDisplay::writable(std::int16_t number, bool keep) {
    std::uint8_t& holder = holder_[static_cast<std::size_t>(number)];
    if (sharers_[holder] > 1) {
        const auto free = static_cast<std::uint8_t>(std::find(sharers_.begin(), sharers_.end(), 0) -
                                                    sharers_.begin());
        if (keep) storage_[free] = storage_[holder];
        --sharers_[holder];
        sharers_[free] = 1;
        holder = free;
    }
    return storage_[holder];
}

void PagedDisplay::printLine(std::string_view text) {
    std::string line(text);
    line += '\n';
    platform_.writeText(line);
}

void PagedDisplay::clearScreen() {
    if (mode_ == DisplayMode::Character) {
        platform_.clearText();
        return;
    }
    writable(activePage_, false).fill(0);
    changed(activePage_);
    if (activePage_ == visiblePage_) showVisiblePage();
}

void PagedDisplay::setScreen(std::int16_t activePage, std::int16_t visiblePage) {
    if (mode_ == DisplayMode::Graphics && activePage == activePage_ && visiblePage == visiblePage_)
        return;
    // Nothing may change before the checks: from the character mode a failed
    // call leaves the character screen as it was.
    if (!validPage(activePage) || !validPage(visiblePage))
        raiseError(ErrorNumber::IllegalFunctionCall);
    bool showNow = visiblePage != visiblePage_;
    if (mode_ == DisplayMode::Character) {
        if (!platform_.enterGraphics()) raiseError(ErrorNumber::IllegalFunctionCall);
        for (auto& p : storage_) p.fill(0);
        std::iota(holder_.begin(), holder_.end(), 0);
        sharers_.fill(1);
        stamps_.fill(NoStamp);
        worldWindow_.reset();
        mode_ = DisplayMode::Graphics;
        showNow = true;
    }
    // A page switch in the graphics mode clears nothing and keeps the world
    // window: the renderer switches pages after every bar.
    activePage_ = activePage;
    visiblePage_ = visiblePage;
    if (showNow) showVisiblePage();
}

void PagedDisplay::setForeground(std::int16_t colour) {
    if (colour < 0 || colour > 15) raiseError(ErrorNumber::IllegalFunctionCall);
    foreground_ = colour;
}

void PagedDisplay::setWorldWindow(float x1, float y1, float x2, float y2) {
    if (mode_ != DisplayMode::Graphics || x1 == x2 || y1 == y2) {
        worldWindow_.reset();
        raiseError(ErrorNumber::IllegalFunctionCall);
    }
    worldWindow_ = WorldWindow::fromCorners(x1, y1, x2, y2);
}

void PagedDisplay::plotPoint(float x, float y, std::int16_t colour) {
    if (mode_ != DisplayMode::Graphics) raiseError(ErrorNumber::IllegalFunctionCall);
    const auto pixel = mapToPixel(worldWindow_, x, y);
    if (!pixel || pixel->column < 0 || pixel->column >= ScreenWidth || pixel->row < 0 ||
        pixel->row >= ScreenHeight)
        return;  // off the screen: simply not drawn
    const int lowByte = colour & 0xFF;
    const auto drawn = static_cast<std::uint8_t>(std::min(lowByte, 15));
    writable(activePage_)[static_cast<std::size_t>(pixel->row * ScreenWidth + pixel->column)] =
        drawn;
    changed(activePage_);
    if (activePage_ == visiblePage_) showVisiblePage();
}

void PagedDisplay::copyPage(std::int16_t source, std::int16_t target) {
    if (!validPage(source) || !validPage(target)) raiseError(ErrorNumber::IllegalFunctionCall);
    if (source == target) return;
    std::uint8_t& holder = holder_[static_cast<std::size_t>(target)];
    const std::uint8_t from = holder_[static_cast<std::size_t>(source)];
    if (holder != from) {
        --sharers_[holder];
        ++sharers_[from];
        holder = from;
    }
    stamps_[static_cast<std::size_t>(target)] = stamp(source);
    if (target == visiblePage_ && mode_ == DisplayMode::Graphics) showVisiblePage();
}

void PagedDisplay::returnToCharacterMode() {
    mode_ = DisplayMode::Character;
    platform_.leaveGraphics();
}

}  // namespace rays
