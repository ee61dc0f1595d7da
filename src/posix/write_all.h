#pragma once

#include <string_view>

namespace rays {

// Writes all of `bytes` to a file descriptor, retrying after interruptions.
// Gives up quietly when the reader has gone: nothing useful is left to do;
// and, once an end signal has come, when the reader stays stalled for a few
// tens of milliseconds, so that it cannot hold up the end.
void writeAll(int fd, std::string_view bytes);

}  // namespace rays
