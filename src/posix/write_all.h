#pragma once

#include <string_view>

namespace rays {

// Writes all of `bytes` to a file descriptor, retrying after interruptions.
// Gives up quietly when the reader has gone: nothing useful is left to do;
// and when an end signal interrupts it, so a stalled reader cannot delay the
// end.
void writeAll(int fd, std::string_view bytes);

}  // namespace rays
