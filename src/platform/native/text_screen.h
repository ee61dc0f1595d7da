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

// Writes all of `bytes` to a file descriptor, retrying after interruptions.
void writeAll(int fd, std::string_view bytes);

}  // namespace rays
