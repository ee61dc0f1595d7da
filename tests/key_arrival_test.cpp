// Which poll meets a typed key, as a table of event sequences. Each sequence
// is a string of events: '[' a wait begins, ']' it ends, 'p' a poll, and a
// letter in upper case a key arriving (the letter stands for the key). The
// expectation lists what every poll returned, '-' for nothing.

#include "neutral/key_arrival.h"

#include <gtest/gtest.h>

#include <string>

namespace rays::test {
namespace {

std::string pollResults(const std::string& events) {
    KeyArrival arrival;
    std::string results;
    for (char event : events) {
        switch (event) {
            case '[': arrival.waitBegan(); break;
            case ']': arrival.waitEnded(); break;
            case 'p': {
                const KeyString key = arrival.take();
                results += key.empty() ? '-' : static_cast<char>(key.byte(0));
                break;
            }
            case ' ': break;
            default: arrival.keyArrived(KeyString::ordinary(static_cast<std::uint8_t>(event)));
        }
    }
    return results;
}

struct ArrivalCase {
    const char* name;
    const char* events;
    const char* polls;
};

// A frame is "p [ ] p": the first read, the countdown, the second read.
const ArrivalCase arrivalCases[] = {
    {"a key typed while the program works is met by the next poll", "A p p", "A-"},
    {"keys typed while working are met one per poll, in order", "AB p p p", "AB-"},
    {"a key typed during a wait skips the poll right after it", "p [A] p p", "--A"},
    {"so it reaches the next frame's first read", "p [A] p  p [] p", "--A-"},
    {"a key typed after a wait, before the poll, is held back too", "p [] A p p", "--A"},
    {"keys held back keep their order behind the pending ones", "A p B [C] p p p p", "ABC--"},
    {"a key after a wait queues behind the keys held back in it", "[A] B p p p", "-AB"},
    {"a wait with no key changes nothing", "[] p", "-"},
    {"several keys in one wait come out one per poll", "p [AB] p p p p", "--AB-"},
    {"nothing typed, nothing met", "p p [] p", "---"},
};

TEST(KeyArrival, EventSequencesGiveTheseKeysPollByPoll) {
    for (const ArrivalCase& c : arrivalCases)
        EXPECT_EQ(pollResults(c.events), c.polls) << c.name << ": events \"" << c.events << '"';
}

}  // namespace
}  // namespace rays::test
