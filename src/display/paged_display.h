#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "display/world_window.h"
#include "seam/page.h"
#include "seam/platform.h"

namespace rays {

enum class DisplayMode { Character, Graphics };

// The paged 16-colour display: the character screen at start, then after the
// first setScreen the 320 x 200 mode with eight pages held in memory. Drawing
// goes to the active page; the platform is told whenever the visible page
// changes. Every operation that cannot be carried out raises error 5 and
// changes nothing.
//
// A copy makes the target share the source's pixels; the block move is made
// only when one of the pages sharing them is about to change, and it is the
// changing page that moves out. The animation copies a page onto the visible
// one every frame, up to a thousand times a second, and changes none: it
// never moves a pixel. A page handed to the platform keeps its colours until
// the visible page itself changes, and the platform is told of that anyway.
class PagedDisplay {
public:
    static constexpr std::int16_t highestPage = 7;

    explicit PagedDisplay(Platform& platform) : platform_(platform) {}
    PagedDisplay(const PagedDisplay&) = delete;
    PagedDisplay& operator=(const PagedDisplay&) = delete;

    void printLine(std::string_view text);
    void clearScreen();
    void setScreen(std::int16_t activePage, std::int16_t visiblePage);
    void setForeground(std::int16_t colour);
    void setWorldWindow(float x1, float y1, float x2, float y2);
    void plotPoint(float x, float y, std::int16_t colour);
    void copyPage(std::int16_t source, std::int16_t target);

    // The end of the program: back to the character screen it started from.
    void returnToCharacterMode();

    DisplayMode mode() const { return mode_; }
    std::int16_t activePage() const { return activePage_; }
    std::int16_t visiblePage() const { return visiblePage_; }
    std::int16_t foreground() const { return foreground_; }
    const std::optional<WorldWindow>& worldWindow() const { return worldWindow_; }
    const Page& page(int number) const {
        return storage_[holder_[static_cast<std::size_t>(number)]];
    }

private:
    // Names what the page holds now (see PageStamp): a copy takes its
    // source's stamp, a change gives the page a new one.
    PageStamp stamp(int number);
    static bool validPage(std::int16_t page) { return page >= 0 && page <= highestPage; }
    // The page's pixels, for a change: a page that shares them takes its own
    // first, a copy of them or, with `keep` false, whatever was there.
    Page& writable(std::int16_t number, bool keep = true);
    void showVisiblePage() { platform_.showPage(page(visiblePage_), stamp(visiblePage_)); }
    void changed(std::int16_t number) { stamps_[static_cast<std::size_t>(number)] = NoStamp; }

    Platform& platform_;
    DisplayMode mode_ = DisplayMode::Character;
    // Page n's pixels are storage_[holder_[n]]; sharers_ counts the pages a
    // storage holds, so one is always free while two pages share.
    std::array<Page, highestPage + 1> storage_{};
    std::array<std::uint8_t, highestPage + 1> holder_{0, 1, 2, 3, 4, 5, 6, 7};
    std::array<std::uint8_t, highestPage + 1> sharers_{1, 1, 1, 1, 1, 1, 1, 1};
    // NoStamp: changed since it was last named.
    std::array<PageStamp, highestPage + 1> stamps_{};
    std::int16_t activePage_ = 0;
    std::int16_t visiblePage_ = 0;
    std::int16_t foreground_ = 15;
    std::optional<WorldWindow> worldWindow_;
};

}  // namespace rays
