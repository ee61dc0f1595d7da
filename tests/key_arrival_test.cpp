// Which poll meets a typed key, as a table of event sequences. Each sequence
// is a string of events: '[' a wait begins, ']' it ends, 'p' a poll, and any
// other character but a blank a key arriving: 'E' stands for Enter, every
// other character for a key of its own. The expectation lists what every
// poll returned, '-' for nothing.

#include "frontend/key_arrival.h"

#include <gtest/gtest.h>

#include <string>

namespace rays::test {
namespace {

KeyString keyFor(char event) {
    return event == 'E' ? keys::Enter : KeyString::ordinary(static_cast<std::uint8_t>(event));
}

char eventFor(const KeyString& key) {
    if (key.empty()) return '-';
    return key == keys::Enter ? 'E' : static_cast<char>(key.byte(0));
}

std::string pollResults(const std::string& events) {
    KeyArrival arrival;
    std::string results;
    for (char event : events) {
        switch (event) {
            case '[': arrival.waitBegan(); break;
            case ']': break;  // the end of a wait changes nothing
            case 'p': results += eventFor(arrival.take()); break;
            case ' ': break;
            default: arrival.keyArrived(keyFor(event));
        }
    }
    return results;
}

struct ArrivalCase {
    const char* name;
    const char* events;
    const char* polls;
};

// A frame of the animation is "p [ ] p": the first read (arrows, Esc), the
// countdown, the second read (Enter). The drawing polls after every bar with
// no wait between ("p p p"), or with a pause before each poll ("[] p [] p").
const ArrivalCase arrivalCases[] = {
    // The animation's frames.
    {"Enter typed during the countdown meets the second read", "p [E] p", "-E"},
    {"an arrow typed during the countdown meets the next first read", "p [A] p p", "--A"},
    {"Enter typed after a countdown, before the second read, meets it", "p [] E p", "-E"},
    {"Enter typed between the second and the next first read skips the first", "p [] p E p [] p",
     "---E"},
    {"an arrow typed between the second and the next first read meets the first", "p [] p A p [] p",
     "--A-"},
    {"two arrows in one long countdown meet two frames' first reads", "p [AB] p p [] p p", "--A-B"},
    {"an arrow then Enter in one countdown: the first read, then the second", "p [AE] p p [] p",
     "--AE"},
    {"Enter then an arrow in one countdown: Enter meets the second read at once", "p [EA] p", "-E"},
    {"keys typed faster than frames keep their order", "p [ABE] p p [] p p [] p", "--A-BE"},
    {"a wait with no key changes nothing", "[] p", "-"},
    {"nothing typed, nothing met", "p p [] p", "---"},

    // The drawing.
    {"a key typed while the drawing runs is met by the next poll", "A p p", "A-"},
    {"keys typed while drawing are met one per poll, in order", "AB p p p", "AB-"},
    {"Enter typed while drawing is met by the next poll", "p E p", "-E"},
    {"Enter typed during a drawing pause meets the poll after it", "[] p [E] p", "-E"},
    {"a key is passed over once at most, so a drawing pause delays it one bar", "[A] p [] p", "-A"},
    {"a key passed over keeps the keys behind it waiting", "[AE] p [] p [] p", "-AE"},

    // The queue's bound.
    {"a queue of fifteen keys keeps them all", "ABCDFGHIJKLMNOQ ppppppppppppppp p",
     "ABCDFGHIJKLMNOQ-"},
    {"a key arriving at a full queue replaces the newest one",
     "ABCDFGHIJKLMNOQRSTUVWXYZ# ppppppppppppppp p", "ABCDFGHIJKLMNO#-"},
    {"keys taken make room again", "ABCDFGHIJKLMNOQ p XY ppppppppppppppp p", "ABCDFGHIJKLMNOQY-"},
};

TEST(KeyArrival, EventSequencesGiveTheseKeysPollByPoll) {
    for (const ArrivalCase& c : arrivalCases)
        EXPECT_EQ(pollResults(c.events), c.polls) << c.name << ": events \"" << c.events << '"';
}

}  // namespace
}  // namespace rays::test
