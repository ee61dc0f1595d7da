#include "terminal/frame_sender.h"

#include <algorithm>

namespace rays {

bool FrameSender::sendUnsent(TerminalSink& sink) {
    const auto taken = sink.writeNow(unsent_);
    if (!taken) {
        startAfresh();
        return false;
    }
    unsent_.remove_prefix(std::min(*taken, unsent_.size()));
    return true;
}

FrameSent FrameSender::send(const CellGrid& grid, TerminalSink& sink) {
    if (!unsent_.empty()) {
        if (!sendUnsent(sink)) return FrameSent::Failed;
        if (!unsent_.empty()) return FrameSent::Dropped;
    }
    unsent_ = writer_.nextFrame(grid);
    if (unsent_.empty()) return FrameSent::Nothing;
    if (!sendUnsent(sink)) return FrameSent::Failed;
    return unsent_.empty() ? FrameSent::Whole : FrameSent::Partly;
}

}  // namespace rays
