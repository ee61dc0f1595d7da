/*
 * A page is saved as a PNG in the user's Pictures folder, named from the local time and an attempt
 * number. The open file passes from a Windows handle to a C descriptor to a stream, and whichever
 * holds it last closes it. Once the file exists, a failure on the way deletes it again, and the
 * result carries either its path or the reason.
 */
#include "windows/pictures_folder.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>

#include "png/png_pages.h"
#include "windows/wide_text.h"

namespace rays {

namespace {
constexpr int MostPicturesASecond = 100;

std::optional<std::wstring> picturesFolder() {
    wchar_t* path = nullptr;
    const HRESULT found = SHGetKnownFolderPath(FOLDERID_Pictures, KF_FLAG_CREATE, nullptr, &path);
    std::optional<std::wstring> folder;
    if (SUCCEEDED(found) && path) folder = path;
    // Freed whether or not the call succeeded; null is allowed.
    CoTaskMemFree(path);
    return folder;
}

std::string systemReason(DWORD error) {
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    // With no message text, length is 0 and the reason stays empty, so error 5 would read "error
    // 5".
    std::wstring reason(text ? text : L"", length);
    if (text) LocalFree(text);
    // System messages end in a full stop and a line break, which would spoil the line they are put
    // into.
    while (!reason.empty() && (reason.back() == L'\n' || reason.back() == L'\r' ||
                               reason.back() == L'.' || reason.back() == L' '))
        reason.pop_back();
    return reason.empty() ? "error " + std::to_string(error) : utf8Text(reason);
}
}  // namespace

ScreenshotResult savePictureOfPage(const Page& page) {
    const auto folder = picturesFolder();
    if (!folder) return {false, "cannot save a picture: the Pictures folder is unknown"};
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_s(&local, &now);
    // The time is read once, before the loop, so only the attempt number changes between names.
    for (int attempt = 1; attempt <= MostPicturesASecond; ++attempt) {
        const std::wstring path = *folder + L"\\" + wideText(screenshotFileName(local, attempt));
        const std::string shown = utf8Text(path);
        // CREATE_NEW: an existing picture is never replaced.
        const HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                          FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            // Read at once, before another call can overwrite it.
            const DWORD error = GetLastError();
            if (error == ERROR_FILE_EXISTS) continue;
            return {false, "cannot save a picture as " + shown + ": " + systemReason(error)};
        }
        const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY);
        std::FILE* file = descriptor >= 0 ? _fdopen(descriptor, "wb") : nullptr;
        if (!file) {
            // The descriptor owns the handle once made, so only one of them is closed. The file is
            // opened unshared and must be closed before it can be deleted.
            if (descriptor >= 0)
                _close(descriptor);
            else
                CloseHandle(handle);
            DeleteFileW(path.c_str());
            return {false, "cannot save a picture as " + shown + ": " + std::strerror(errno)};
        }
        auto reason = writePagePng(page, file, PixelShape::FourThreeScreen);
        // Buffered bytes may reach the disk only in fclose, so a full disk can show first here. An
        // earlier reason is kept.
        errno = 0;
        if (std::fclose(file) != 0 && !reason) reason = std::strerror(errno);
        if (reason) {
            DeleteFileW(path.c_str());
            return {false, "cannot save a picture as " + shown + ": " + *reason};
        }
        return {true, shown};
    }
    return {false, "cannot save a picture: " + std::to_string(MostPicturesASecond) +
                       " pictures were taken this second already"};
}

}  // namespace rays
