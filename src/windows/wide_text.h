#pragma once

#include <string>
#include <string_view>

namespace rays {

// Windows speaks UTF-16 ("wide" text); the program's own text is UTF-8. Bytes
// that are no UTF-8 become U+FFFD one way, lone surrogates the other.
std::wstring wideText(std::string_view utf8);
std::string utf8Text(std::wstring_view wide);

}  // namespace rays
