#pragma once

#include <deque>

#include "seam/key_string.h"

namespace rays {

// Decides which poll meets a typed key: the rule between the keys a person
// types and the frame's two reads, kept apart from any clock or device so a
// table of event sequences can pin it down.
//
// The first poll of a frame acts on the arrows and Esc, the second on Enter,
// and the frame's countdown runs between them and takes nearly all of its
// time. If keys typed during the countdown were pending at once, the second
// poll would meet almost every key and the arrows and Esc would almost never
// act. So a key that arrives while the program waits, or after a wait and
// before the next poll, is held back and becomes pending just after that
// poll: the first poll of the next frame meets it. A key that arrives while
// the program works (the drawing, a page copy) is pending at once, unless
// keys are still held back, since keys keep the order in which they were
// typed.
class KeyArrival {
public:
    void waitBegan() {
        waiting_ = true;
        waitedSincePoll_ = true;
    }
    void waitEnded() { waiting_ = false; }

    void keyArrived(const KeyString& key) {
        if (waiting_ || waitedSincePoll_ || !heldBack_.empty())
            heldBack_.push_back(key);
        else
            pending_.push_back(key);
    }

    // A poll: the oldest pending key, or the empty string; then whatever was
    // held back becomes pending.
    KeyString take() {
        KeyString key;
        if (!pending_.empty()) {
            key = pending_.front();
            pending_.pop_front();
        }
        pending_.insert(pending_.end(), heldBack_.begin(), heldBack_.end());
        heldBack_.clear();
        waitedSincePoll_ = false;
        return key;
    }

private:
    std::deque<KeyString> pending_;   // what the next poll takes from
    std::deque<KeyString> heldBack_;  // pending after the next poll
    bool waiting_ = false;
    bool waitedSincePoll_ = false;
};

}  // namespace rays
