/*
 * Converts text between UTF-8 and UTF-16 with two calls each way: the first measures, the second
 * fills a string of that size.
 */
#include "windows/wide_text.h"

#include <windows.h>

namespace rays {

std::wstring wideText(std::string_view utf8) {
    // The conversion call fails on a length of zero, so empty text returns early.
    if (utf8.empty()) return {};
    const int length = static_cast<int>(utf8.size());
    const int wide = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, nullptr, 0);
    std::wstring text(static_cast<std::size_t>(wide), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, text.data(), wide);
    return text;
}

std::string utf8Text(std::wstring_view wide) {
    if (wide.empty()) return {};
    const int length = static_cast<int>(wide.size());
    // With the length passed, the view needs no terminator and none is counted.
    const int bytes =
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, text.data(), bytes, nullptr, nullptr);
    return text;
}

}  // namespace rays
