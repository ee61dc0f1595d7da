#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace rays {

// Writes all of `bytes` to a file descriptor, retrying after interruptions.
// Gives up quietly when the reader has gone: nothing useful is left to do.
// On a descriptor that does not block (O_NONBLOCK) it waits for room, but
// never longer than about a second, and not at all once the reader has taken
// nothing for a second already: a terminal that is not read (a paused pane,
// a stalled connection) must not hold the program's end. Safe in signal
// handlers. True when every byte went out.
bool writeAll(int fd, std::string_view bytes);

// One write of as much of `bytes` as a non-blocking descriptor takes now: 0
// when it has no room; none when the write failed.
std::optional<std::size_t> writeNow(int fd, std::string_view bytes);

}  // namespace rays
