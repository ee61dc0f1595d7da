#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "terminal/frame_sender.h"

namespace rays {

// The terminal on standard output, written without ever blocking.
//
// Standard output is given an open file description of its own for the same
// terminal, opened with O_NONBLOCK: the flag belongs to the description, and
// set on the one the program inherited it would reach the shell and every
// other program sharing it, and would have to be taken back on every way
// out, crashes and stops included. Reopened, nothing needs taking back, and
// every write to standard output (the character screen, the leave sequence)
// stops waiting for a terminal that is not read. Where the terminal cannot be
// opened again (no name, no permission) frames are written only when poll()
// finds room, which keeps a stalled terminal from holding the program but
// may still wait while a slow one takes a frame.
class TerminalOutput final : public TerminalSink {
public:
    TerminalOutput();

    std::optional<std::size_t> writeNow(std::string_view bytes) override;

private:
    bool ownDescription_ = false;
};

}  // namespace rays
