/*
 * Keeps one view into the source's bytes and shortens it from the front as the terminal takes
 * them, so that a new frame is asked for only once that view is empty.
 */
#include "terminal/frame_sender.h"

#include <algorithm>

namespace rays {

bool FrameSender::sendUnsent(TerminalSink& sink, FrameSource& source) {
    const auto taken = sink.writeNow(unsent_);
    if (!taken) {
        startAfresh(source);
        return false;
    }
    // The min guards remove_prefix, whose behaviour is undefined past the end of the view.
    unsent_.remove_prefix(std::min(*taken, unsent_.size()));
    return true;
}

FrameSent FrameSender::sendRest(FrameSource& source, TerminalSink& sink) {
    if (unsent_.empty()) return FrameSent::Nothing;
    if (!sendUnsent(sink, source)) return FrameSent::Failed;
    return unsent_.empty() ? FrameSent::Whole : FrameSent::Partly;
}

FrameSent FrameSender::send(FrameSource& source, TerminalSink& sink) {
    switch (sendRest(source, sink)) {
        case FrameSent::Failed: return FrameSent::Failed;
        case FrameSent::Partly: return FrameSent::Dropped;  // still the last frame's turn
        // Nothing and Whole both leave unsent_ empty, so the source may now reuse its bytes.
        default: break;
    }
    unsent_ = source.nextFrame();
    if (unsent_.empty()) return FrameSent::Nothing;
    if (!sendUnsent(sink, source)) return FrameSent::Failed;
    return unsent_.empty() ? FrameSent::Whole : FrameSent::Partly;
}

}  // namespace rays
