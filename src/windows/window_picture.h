#pragma once

#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "picture/picture_backend.h"
#include "picture/picture_fit.h"
#include "picture/picture_scaler.h"
#include "picture/refresh_pacing.h"
#include "picture/window_options.h"
#include "windows/canvas_slots.h"
#include "windows/changed_rows.h"

namespace rays {

// The visible page in a Win32 window. The page is scaled on the CPU by the
// project's own PictureScaler into a 32-bit DIB section of the window's
// client size, then copied 1:1 onto the window (BitBlt): every page pixel an
// even block of whole window pixels in a 4:3 picture, black around it, as in
// the Linux window. (StretchDIBits would scale it again by rules of its own.)
// A few such canvases keep the pages shown last (CanvasSlots): a page shown
// again, as the animation's are every few frames, is only copied; and only
// the rows that differ from the page on view are copied (changedRows).
//
// F11 and Alt+Enter switch between the window and the whole monitor (a
// borderless window over it, so nothing changes resolution), with the pointer
// hidden over the picture there; neither reaches the program as a key.
//
// The platform calls pump() from its waits and polls; a changed page is
// presented as RefreshPacing says, and not at all while the window is
// minimised. Between pumps the platform sleeps in MsgWaitForMultipleObjects,
// which wakes for the window's messages.
class WindowPicture final : public PictureBackend {
public:
    // Opens the window, or returns null with the reason in `why`.
    static std::unique_ptr<WindowPicture> open(std::string& why, const WindowOptions& options = {});
    ~WindowPicture() override;
    WindowPicture(const WindowPicture&) = delete;
    WindowPicture& operator=(const WindowPicture&) = delete;

    void show(const Page& visible, PageStamp stamp) override;
    void pump(KeySink& keys) override;
    std::optional<Clock::time_point> nextDue() const override;
    std::optional<Clock::time_point> nextRefresh() const override;
    // The window's title, in UTF-8; "rays" until set.
    void setTitle(std::string_view title) override;

    // A wait on the thread's queue has just found it empty: the next pump
    // need not ask for messages (under Wine each ask is a trip to its
    // server), for whatever comes after that wait wakes the next one at once.
    void queueSeenEmpty() { queueSeenEmpty_ = true; }

private:
    explicit WindowPicture(const WindowOptions& options) : options_(options) {}
    static LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam,
                                            LPARAM lParam);
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
    bool create(std::string& why);
    void keyDown(WPARAM wParam, LPARAM lParam);
    void toggleFullScreen();
    // Copies the visible page's canvas onto the window, drawing it there
    // first unless it holds the page already: the whole of it, or only the
    // rows that differ from the page the window shows.
    enum class Copy { Whole, Changes };
    void present(HDC target, Copy copy);
    void presentNow();
    // The next present copies the whole picture (an expose, a resize).
    void redrawWhole();
    // Canvases of the client area's size, the scaler fitted to them.
    bool fitCanvases();
    bool addCanvas();
    void releaseCanvases();

    WindowOptions options_;
    HWND window_ = nullptr;
    bool fullScreen_ = false;
    WINDOWPLACEMENT windowed_{};  // where the window was before full screen
    bool closed_ = false;
    bool minimised_ = false;
    int clientWidth_ = 0, clientHeight_ = 0;  // from WM_SIZE
    HDC windowDc_ = nullptr;                  // the window's own (CS_OWNDC)
    POINT pointer_{};                         // where the pointer was last seen
    bool pointerSeen_ = false;

    struct Canvas {
        HDC dc = nullptr;
        HBITMAP bitmap = nullptr;
        HGDIOBJ before = nullptr;
        std::uint32_t* pixels = nullptr;
    };
    std::vector<Canvas> canvases_;  // made as the slots are first taken
    std::optional<CanvasSlots> slots_;
    int canvasWidth_ = 0, canvasHeight_ = 0;
    PictureRect pictureRect_{0, 0, 0, 0};
    // The slot whose picture the whole window shows, when that is known.
    std::optional<std::size_t> onView_;
    std::vector<RowSpan> spans_;
    std::optional<PictureScaler> scaler_;
    bool queueSeenEmpty_ = false;

    const Page* visible_ = nullptr;
    RefreshPacing pacing_{SixtyHertz};
    // Keys decoded by the window procedure, which may run outside pump()
    // (a message sent by the system); handed on at the next pump.
    std::vector<KeyString> typed_;
};

}  // namespace rays
