#pragma once

#include <string_view>

namespace rays {

// The character screen: standard output. On a terminal, clearing blanks it
// and puts the cursor top left; redirected, it receives the text alone and
// never a control sequence.
class TextScreen {
public:
    TextScreen();

    void write(std::string_view text);
    void clear();

private:
    bool isTerminal_;
};

}  // namespace rays
