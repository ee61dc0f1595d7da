#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "runtime/fnv_hash.h"
#include "seam/platform.h"
#include "seam/program_end.h"

namespace rays {

// A platform with no window: keys come from a script, one entry per poll, and
// everything the program shows is recorded. The clock is virtual, so a wait
// costs no time. Used by the tests and the snapshot tool.
class ScriptedPlatform final : public Platform {
public:
    enum class AfterScript { NoKey, EndProgram };

    struct Poll {
        KeyString key;
        std::uint64_t stepsBefore;  // countdown steps waited before this poll
    };

    std::deque<KeyString> script;  // one entry per poll; an empty entry is "no key"
    AfterScript afterScript = AfterScript::NoKey;
    bool graphicsAvailable = true;
    bool isInteractive = false;
    bool recordShownPages = false;

    std::string text;  // everything written to the character screen
    // The character-screen and mode calls in order: "text:...", "clearText",
    // "enterGraphics", "leaveGraphics".
    std::vector<std::string> calls;
    int textClears = 0;
    int graphicsEntered = 0;
    int graphicsLeft = 0;
    std::uint64_t pagesShown = 0;
    std::vector<std::uint64_t> shownPageHashes;  // when recordShownPages
    std::vector<PageStamp> shownPageStamps;      // the same
    const Page* lastShown = nullptr;             // the page as the display holds it now
    std::vector<Poll> polls;
    // Milliseconds waited, which are countdown steps: a frame's countdown is
    // one wait for a deadline that many steps away.
    std::uint64_t steps = 0;
    std::vector<float> frameDelays;  // every frameDelayChanged, in order

    static std::uint64_t hashPage(const Page& page) {
        Fnv1a64 hash;
        for (std::uint8_t pixel : page) hash.add(pixel);
        return hash.value();
    }

    void writeText(std::string_view t) override {
        text += t;
        calls.push_back("text:" + std::string(t));
    }
    void clearText() override {
        ++textClears;
        calls.push_back("clearText");
    }
    bool enterGraphics() override {
        calls.push_back("enterGraphics");
        if (graphicsAvailable) ++graphicsEntered;
        return graphicsAvailable;
    }
    void showPage(const Page& visible, PageStamp stamp) override {
        ++pagesShown;
        lastShown = &visible;
        if (recordShownPages) {
            shownPageHashes.push_back(hashPage(visible));
            shownPageStamps.push_back(stamp);
        }
    }
    void leaveGraphics() override {
        ++graphicsLeft;
        calls.push_back("leaveGraphics");
    }

    KeyString takeKey() override {
        KeyString key;
        if (!script.empty()) {
            key = script.front();
            script.pop_front();
        } else if (afterScript == AfterScript::EndProgram) {
            throw ProgramEnd{};
        }
        polls.push_back({key, steps});
        return key;
    }

    Clock::time_point now() override { return clock_; }
    void waitUntil(Clock::time_point deadline) override {
        if (deadline <= clock_) return;
        steps += static_cast<std::uint64_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock_).count());
        clock_ = deadline;
    }
    bool interactive() override { return isInteractive; }
    void frameDelayChanged(float frameDelay) override { frameDelays.push_back(frameDelay); }

private:
    Clock::time_point clock_{};
};

}  // namespace rays
