#include "windows/window_picture.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "seam/program_end.h"
#include "windows/wide_text.h"
#include "windows/window_keys.h"

namespace rays {

namespace {
constexpr wchar_t WindowClass[] = L"rays";
// The program's icon in its resources (rays.rc): the meeting point of the
// rays, made from the core's own pages at build time.
constexpr int IconResource = 1;
constexpr int SmallestClientWidth = 320, SmallestClientHeight = 240;
// Changed rows fewer than this apart are copied in one: a copy of its own
// costs about what a few rows more do.
constexpr int JoinedGap = 4;

constexpr DWORD WindowedStyle = WS_OVERLAPPEDWINDOW;

HICON programIcon(int metricWidth, int metricHeight) {
    return static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IconResource),
                                         IMAGE_ICON, GetSystemMetrics(metricWidth),
                                         GetSystemMetrics(metricHeight), LR_DEFAULTCOLOR));
}

bool registerClass(HINSTANCE instance, WNDPROC procedure) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    // A device context of the window's own, kept for every present.
    windowClass.style = CS_OWNDC;
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = instance;
    // A window without an icon is still a window: the system's then.
    windowClass.hIcon = programIcon(SM_CXICON, SM_CYICON);
    windowClass.hIconSm = programIcon(SM_CXSMICON, SM_CYSMICON);
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszClassName = WindowClass;
    return RegisterClassExW(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

std::string systemMessage(DWORD error) {
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring message(text ? text : L"", length);
    if (text) LocalFree(text);
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' ||
                                message.back() == L' ' || message.back() == L'.'))
        message.pop_back();
    return message.empty() ? "error " + std::to_string(error) : utf8Text(message);
}

// The refresh interval of the monitor the desktop shows, when it tells one.
std::optional<std::chrono::microseconds> refreshInterval() {
    DEVMODEW mode{};
    mode.dmSize = sizeof mode;
    if (!EnumDisplaySettingsW(nullptr, ENUM_CURRENT_SETTINGS, &mode) ||
        mode.dmDisplayFrequency <= 1)
        return std::nullopt;
    return std::chrono::microseconds(1'000'000 / mode.dmDisplayFrequency);
}

SIZE outerSize(int clientWidth, int clientHeight) {
    RECT frame{0, 0, clientWidth, clientHeight};
    AdjustWindowRectEx(&frame, WindowedStyle, FALSE, 0);
    return {frame.right - frame.left, frame.bottom - frame.top};
}
}  // namespace

std::unique_ptr<WindowPicture> WindowPicture::open(std::string& why, const WindowOptions& options) {
    std::unique_ptr<WindowPicture> picture(new WindowPicture(options));
    if (!picture->create(why)) return nullptr;
    return picture;
}

bool WindowPicture::create(std::string& why) {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    if (!registerClass(instance, windowProcedure)) {
        why = "cannot open a window: " + systemMessage(GetLastError());
        return false;
    }
    RECT usable{0, 0, 1024, 768};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &usable, 0);
    const WindowSize client =
        openingWindowSize(usable.right - usable.left, usable.bottom - usable.top);
    const SIZE outer = outerSize(client.width, client.height);
    const int x = usable.left + (usable.right - usable.left - outer.cx) / 2;
    const int y = usable.top + (usable.bottom - usable.top - outer.cy) / 2;
    window_ = CreateWindowExW(0, WindowClass, L"rays", WindowedStyle, x, y, outer.cx, outer.cy,
                              nullptr, nullptr, instance, this);
    if (!window_) {
        // Under Wine without an X display the window fails with no error set.
        const DWORD error = GetLastError();
        why = error ? "cannot open a window: " + systemMessage(error)
                    : "cannot open a window: no desktop to show it on";
        return false;
    }
    RECT area;
    if (GetClientRect(window_, &area)) {
        clientWidth_ = area.right - area.left;
        clientHeight_ = area.bottom - area.top;
    }
    if (const auto interval = refreshInterval()) pacing_.setInterval(*interval);
    if (options_.start == StartMode::FullScreen) toggleFullScreen();
    ShowWindow(window_, SW_SHOW);
    SetForegroundWindow(window_);
    return true;
}

WindowPicture::~WindowPicture() {
    releaseCanvases();
    if (window_ && windowDc_) ReleaseDC(window_, windowDc_);
    if (window_) {
        // Whatever messages come while it goes are no longer this object's.
        SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
        DestroyWindow(window_);
    }
}

LRESULT CALLBACK WindowPicture::windowProcedure(HWND window, UINT message, WPARAM wParam,
                                                LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* creation = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        auto* picture = static_cast<WindowPicture*>(creation->lpCreateParams);
        picture->window_ = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(picture));
    }
    auto* picture = reinterpret_cast<WindowPicture*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!picture) return DefWindowProcW(window, message, wParam, lParam);
    return picture->handle(message, wParam, lParam);
}

// Nothing here may throw: the system's own frames lie between it and the
// program. A close is noted, and pump() ends the program.
LRESULT WindowPicture::handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CLOSE: closed_ = true; return 0;
        case WM_ERASEBKGND: return 1;  // the picture covers it all, black border included
        case WM_PAINT: {
            // Also while the system holds the program in a move or a resize.
            PAINTSTRUCT paint;
            const HDC target = BeginPaint(window_, &paint);
            present(target, Copy::Whole);
            EndPaint(window_, &paint);
            return 0;
        }
        case WM_SIZE:
            // Kept here, so that a present and the wait's questions ask the
            // system nothing (under Wine each question is a trip to its server).
            minimised_ = wParam == SIZE_MINIMIZED;
            if (!minimised_) {
                clientWidth_ = LOWORD(lParam);
                clientHeight_ = HIWORD(lParam);
                redrawWhole();
            }
            return 0;
        case WM_DISPLAYCHANGE:
            if (const auto interval = refreshInterval()) pacing_.setInterval(*interval);
            redrawWhole();
            return 0;
        case WM_DPICHANGED: {
            const auto* suggested = reinterpret_cast<const RECT*>(lParam);
            SetWindowPos(window_, nullptr, suggested->left, suggested->top,
                         suggested->right - suggested->left, suggested->bottom - suggested->top,
                         SWP_NOZORDER | SWP_NOACTIVATE);
            return 0;
        }
        case WM_GETMINMAXINFO: {
            auto* limits = reinterpret_cast<MINMAXINFO*>(lParam);
            const SIZE smallest = outerSize(SmallestClientWidth, SmallestClientHeight);
            limits->ptMinTrackSize = {smallest.cx, smallest.cy};
            return 0;
        }
        case WM_SETCURSOR:
            if (LOWORD(lParam) == HTCLIENT) {
                SetCursor(fullScreen_ ? nullptr : LoadCursorW(nullptr, IDC_ARROW));
                return TRUE;
            }
            break;
        case WM_MOUSEMOVE: {
            // Windows sends one also when only the window moved under the
            // pointer: a stir is a move of the pointer itself.
            POINT pointer;
            if (GetCursorPos(&pointer) && pointerSeen_ &&
                (pointer.x != pointer_.x || pointer.y != pointer_.y))
                stirred();
            pointer_ = pointer;
            pointerSeen_ = true;
            return 0;
        }
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN: stirred(); return 0;
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN: {
            stirred();
            const KeyPress press =
                keyPressOf(static_cast<unsigned>(wParam), static_cast<std::uint32_t>(lParam),
                           GetKeyState(VK_CONTROL) < 0);
            if (windowCommandOf(press)) {
                if (!press.repeat) toggleFullScreen();
                return 0;
            }
            if (const auto key = keyStringOfPress(press)) {
                typed_.push_back(*key);
                return 0;
            }
            // F10 would open the window's menu, which has nothing to offer;
            // other Alt combinations (Alt+F4) are the system's.
            if (message == WM_SYSKEYDOWN && wParam != VK_F10) break;
            return 0;
        }
        case WM_SYSKEYUP:
            // Alt or F10 let go alone would put the window into its menu,
            // where the next key would be lost to the program.
            if (wParam == VK_MENU || wParam == VK_F10) return 0;
            break;
        case WM_CHAR:
            if (const auto key = keyStringOfCharacter(static_cast<unsigned>(wParam)))
                typed_.push_back(*key);
            return 0;
        case WM_SYSCHAR:
            // Alt+Space opens the window's menu; other Alt combinations would
            // only beep.
            if (wParam == L' ') break;
            return 0;
        default: break;
    }
    return DefWindowProcW(window_, message, wParam, lParam);
}

void WindowPicture::toggleFullScreen() {
    const LONG_PTR style = GetWindowLongPtrW(window_, GWL_STYLE);
    if (!fullScreen_) {
        MONITORINFO monitor{};
        monitor.cbSize = sizeof monitor;
        windowed_.length = sizeof windowed_;
        if (!GetWindowPlacement(window_, &windowed_) ||
            !GetMonitorInfoW(MonitorFromWindow(window_, MONITOR_DEFAULTTONEAREST), &monitor))
            return;  // the window then stays as it is
        SetWindowLongPtrW(window_, GWL_STYLE, (style & ~WindowedStyle) | WS_POPUP);
        const RECT& area = monitor.rcMonitor;
        SetWindowPos(window_, HWND_TOP, area.left, area.top, area.right - area.left,
                     area.bottom - area.top, SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
        fullScreen_ = true;
    } else {
        SetWindowLongPtrW(window_, GWL_STYLE, (style & ~WS_POPUP) | WindowedStyle);
        SetWindowPlacement(window_, &windowed_);
        SetWindowPos(window_, nullptr, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
        fullScreen_ = false;
    }
    // The system sets the pointer again only when it moves: over the
    // picture it changes now.
    POINT pointer;
    if (GetCursorPos(&pointer) && WindowFromPoint(pointer) == window_)
        SetCursor(fullScreen_ ? nullptr : LoadCursorW(nullptr, IDC_ARROW));
    redrawWhole();
}

void WindowPicture::redrawWhole() {
    onView_.reset();
    pacing_.redrawNow();
}

void WindowPicture::setTitle(std::string_view title) {
    SetWindowTextW(window_, wideText(title).c_str());
}

void WindowPicture::show(const Page& visible, PageStamp /*stamp*/) {
    visible_ = &visible;
    pacing_.changed();
}

std::optional<WindowPicture::Clock::time_point> WindowPicture::nextDue() const {
    if (!visible_ || minimised_) return std::nullopt;
    return pacing_.nextDue();
}

std::optional<WindowPicture::Clock::time_point> WindowPicture::nextRefresh() const {
    if (minimised_) return std::nullopt;
    return pacing_.nextRefresh();
}

void WindowPicture::pump(KeySink& keys) {
    MSG message;
    if (!std::exchange(queueSeenEmpty_, false)) {
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                closed_ = true;
                continue;
            }
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    const std::vector<KeyString> typed = std::move(typed_);
    typed_.clear();
    for (const KeyString& key : typed) keys.keyTyped(key);
    if (closed_) throw ProgramEnd{};
    if (!visible_ || minimised_) return;
    if (pacing_.due(Clock::now())) presentNow();
}

void WindowPicture::presentNow() {
    if (!windowDc_) windowDc_ = GetDC(window_);
    if (windowDc_) present(windowDc_, Copy::Changes);
}

void WindowPicture::present(HDC target, Copy copy) {
    if (!fitCanvases()) return;
    // Before any page, the first canvas is all black.
    std::size_t slot = 0;
    bool drawn = false;
    if (visible_) {
        CanvasSlots::Choice choice = slots_->slotFor(*visible_);
        if (choice.slot >= canvases_.size() && !addCanvas()) {
            // No room for another: the canvases made so far are all there are.
            slots_.emplace(canvases_.size());
            onView_.reset();
            choice = slots_->slotFor(*visible_);
        }
        slot = choice.slot;
        if (!choice.holdsPage) {
            // GDI may still be reading the canvas for an earlier copy.
            GdiFlush();
            scaler_->draw(*visible_, canvases_[slot].pixels, canvasWidth_ * 4);
            drawn = true;
        }
    }
    const HDC canvas = canvases_[slot].dc;
    // The page on view is still in its slot, unless its canvas was the one
    // drawn just now (a single slot).
    if (copy == Copy::Changes && visible_ && onView_ && !(drawn && *onView_ == slot)) {
        changedRows(slots_->page(*onView_), slots_->page(slot), pictureRect_, JoinedGap, spans_);
        for (const RowSpan& span : spans_)
            BitBlt(target, pictureRect_.x, span.top, pictureRect_.width, span.bottom - span.top,
                   canvas, pictureRect_.x, span.top, SRCCOPY);
    } else {
        BitBlt(target, 0, 0, canvasWidth_, canvasHeight_, canvas, 0, 0, SRCCOPY);
    }
    if (!visible_)
        onView_.reset();
    else if (copy == Copy::Changes)
        onView_ = slot;
    else if (onView_ != slot)
        // A paint copies into its update region alone: the rest still shows
        // the page on view before.
        onView_.reset();
    if (visible_) presented(*visible_);
}

bool WindowPicture::fitCanvases() {
    const int width = clientWidth_, height = clientHeight_;
    if (width <= 0 || height <= 0) return false;
    if (!canvases_.empty() && width == canvasWidth_ && height == canvasHeight_) return true;
    releaseCanvases();
    canvasWidth_ = width;
    canvasHeight_ = height;
    if (!addCanvas()) {
        releaseCanvases();
        return false;
    }
    // As many canvases as the memory set aside for them holds, up to a few
    // more than the animation's round of six pages. Fewer than the round
    // would each be drawn anew before it came round again: then only one.
    constexpr std::size_t Memory = std::size_t{96} << 20, Round = 6;
    const std::size_t bytes =
        static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    std::size_t count = std::min(CanvasSlots::MostSlots, Memory / bytes);
    if (count < Round) count = 1;
    slots_.emplace(count);
    // A 32-bit DIB pixel is 0x00RRGGBB.
    std::array<std::uint32_t, 16> palette{};
    for (int colour = 0; colour < 16; ++colour) {
        const Rgb c = paletteColour(colour);
        palette[static_cast<std::size_t>(colour)] =
            (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | std::uint32_t{c.b};
    }
    scaler_.emplace(palette);
    pictureRect_ = options_.scaling == Scaling::WholeMultiples
                       ? fitPictureInWholeMultiples(width, height)
                       : fitPicture(width, height);
    scaler_->fit(pictureRect_);
    return true;
}

bool WindowPicture::addCanvas() {
    BITMAPINFO format{};
    format.bmiHeader.biSize = sizeof format.bmiHeader;
    format.bmiHeader.biWidth = canvasWidth_;
    format.bmiHeader.biHeight = -canvasHeight_;  // rows from the top, as the scaler writes them
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    format.bmiHeader.biCompression = BI_RGB;
    Canvas canvas;
    canvas.dc = CreateCompatibleDC(nullptr);
    void* bits = nullptr;
    canvas.bitmap = canvas.dc
                        ? CreateDIBSection(canvas.dc, &format, DIB_RGB_COLORS, &bits, nullptr, 0)
                        : nullptr;
    if (!canvas.bitmap) {
        if (canvas.dc) DeleteDC(canvas.dc);
        return false;
    }
    canvas.before = SelectObject(canvas.dc, canvas.bitmap);
    canvas.pixels = static_cast<std::uint32_t*>(bits);
    // The border stays black; the scaler draws only the picture.
    std::memset(
        canvas.pixels, 0,
        static_cast<std::size_t>(canvasWidth_) * static_cast<std::size_t>(canvasHeight_) * 4);
    canvases_.push_back(canvas);
    return true;
}

void WindowPicture::releaseCanvases() {
    for (const Canvas& canvas : canvases_) {
        if (canvas.before) SelectObject(canvas.dc, canvas.before);
        DeleteObject(canvas.bitmap);
        DeleteDC(canvas.dc);
    }
    canvases_.clear();
    slots_.reset();
    onView_.reset();
    canvasWidth_ = canvasHeight_ = 0;
    scaler_.reset();
}

}  // namespace rays
