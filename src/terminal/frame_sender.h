#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace rays {

// The terminal's output as the frame sender sees it: it takes what it can
// at once, and never makes the program wait.
class TerminalSink {
public:
    virtual ~TerminalSink() = default;
    // How much of `bytes` the terminal took, 0 when it has no room now; none
    // when the write failed and the terminal may hold anything.
    virtual std::optional<std::size_t> writeNow(std::string_view bytes) = 0;
};

// What makes the frames: braille cells, a sixel, a kitty frame switch. It
// knows what the terminal shows, and brings it to the newest picture.
class FrameSource {
public:
    // The bytes that bring the terminal from what it shows to the newest
    // picture, which is then taken as shown; empty when it shows that
    // already. They stay put until the next call to either function.
    virtual std::string_view nextFrame() = 0;
    // The terminal no longer shows what the last frame drew (it was handed
    // back and taken again, resized, or a write failed): the next frame
    // draws everything.
    virtual void forceFullRedraw() = 0;

protected:
    ~FrameSource() = default;
};

enum class FrameSent {
    Nothing,  // the terminal already shows the picture
    Whole,
    Partly,   // the rest is kept, and goes out before anything else
    Dropped,  // the rest of an earlier frame is still going out: try again later
    Failed,   // the next frame is a full redraw
};

// Sends frames to a terminal that may be slow, paused or gone. The terminal
// gets every byte of a frame once it has got its first, in order, so it never
// sees half an escape sequence or half a character followed by another
// frame; while it is still busy with one, newer pictures are dropped, not
// queued (the source is not asked for them), and the first frame after it
// drains brings it straight from the last frame it took to the newest
// picture. A write that fails leaves the terminal unknown, so the next frame
// redraws everything.
class FrameSender {
public:
    FrameSent send(FrameSource& source, TerminalSink& sink);
    // Only what the terminal takes of the last frame's unsent rest, never a
    // new frame: Whole once the rest is all out, Partly while some is left,
    // Nothing when none was left, Failed as for send().
    FrameSent sendRest(FrameSource& source, TerminalSink& sink);

    // The part of the last frame the terminal has not taken yet.
    std::string_view unsent() const { return unsent_; }

    // Something else wrote the unsent rest out, or the terminal was handed
    // back and taken again: the rest is forgotten and the source draws
    // afresh.
    void startAfresh(FrameSource& source) {
        unsent_ = {};
        source.forceFullRedraw();
    }

private:
    // Writes what the terminal takes of the unsent rest; false when it failed.
    bool sendUnsent(TerminalSink& sink, FrameSource& source);

    std::string_view unsent_;  // inside the source's bytes, which stay put until it is empty
};

}  // namespace rays
