#pragma once

#include <cstddef>
#include <deque>

#include "seam/key_string.h"

namespace rays {

// Decides which poll meets a key a person typed: the rule between the keys
// and the program's reads, kept apart from any clock or device so a table of
// event sequences can pin it down.
//
// A frame of the animation reads twice: the first read acts on the arrows and
// Esc, then the countdown takes nearly all of the frame's time, then the
// second read acts on Enter alone. A key typed during the countdown would
// always meet the second read, so an arrow or Esc would almost never act; a
// rule that holds every such key back to the next first read makes a single
// Enter never act. So a poll passes over a key it would not act on once, and
// the poll after it meets the key:
// - a poll that follows a wait is taken for one that acts on Enter: the
//   frame's second read, or a drawing poll after its pause;
// - a poll right after such a poll, with no wait between, is the frame's
//   first read, which acts on the other keys;
// - polls with no wait around them (the drawing) act on every key.
// A key passed over once is met by the next poll whatever it is, so in the
// drawing a key is late by one bar at most, and the order in which keys were
// typed always holds.
//
// The queue holds as many keys as the PC's keyboard buffer, so a flood of keys
// (a paste) cannot bury the next key for minutes nor grow without end. A key
// arriving at a full queue takes the place of the newest key in it rather than
// being lost itself: the last key typed after a flood, Esc most likely, still
// gets through.
class KeyArrival {
public:
    static constexpr std::size_t Capacity = 15;

    // A wait began: the next poll is taken for one that acts on Enter.
    void waitBegan() { waitedSincePoll_ = true; }

    void keyArrived(const KeyString& key) {
        if (queue_.size() == Capacity) queue_.pop_back();
        queue_.push_back({key});
    }

    // True when a key waits for a poll.
    bool pending() const { return !queue_.empty(); }

    // A poll: the oldest key, or the empty string when there is none or the
    // oldest is passed over.
    KeyString take() {
        const Read read = !waitedSincePoll_ ? (previousFollowedWait_ ? Read::Others : Read::Any)
                                            : Read::EnterOnly;
        previousFollowedWait_ = waitedSincePoll_;
        waitedSincePoll_ = false;
        if (queue_.empty()) return {};
        Queued& oldest = queue_.front();
        if (!oldest.passedOver && !actsOn(read, oldest.key)) {
            oldest.passedOver = true;
            return {};
        }
        const KeyString key = oldest.key;
        queue_.pop_front();
        return key;
    }

private:
    enum class Read { Any, EnterOnly, Others };

    struct Queued {
        KeyString key;
        bool passedOver = false;
    };

    static bool actsOn(Read read, const KeyString& key) {
        switch (read) {
            case Read::EnterOnly: return key == keys::Enter;
            case Read::Others: return !(key == keys::Enter);
            case Read::Any: break;
        }
        return true;
    }

    std::deque<Queued> queue_;
    bool waitedSincePoll_ = false;
    bool previousFollowedWait_ = false;
};

}  // namespace rays
