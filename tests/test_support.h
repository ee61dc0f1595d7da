#pragma once

#include <bit>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/demo_state.h"
#include "rays/ray_observer.h"
#include "runtime/run_time_error.h"
#include "scripted/scripted_platform.h"

namespace rays::test {

// Singles compared bit for bit, printed with enough digits to tell them apart.
inline std::string describe(float v) {
    std::ostringstream out;
    out.precision(9);
    out << v << " (0x" << std::hex << std::bit_cast<std::uint32_t>(v) << ")";
    return out.str();
}

#define EXPECT_SAME_FLOAT(actual, expected)                                     \
    EXPECT_EQ(std::bit_cast<std::uint32_t>(static_cast<float>(actual)),         \
              std::bit_cast<std::uint32_t>(static_cast<float>(expected)))       \
        << #actual << " is " << ::rays::test::describe(actual) << ", expected " \
        << ::rays::test::describe(expected)

struct PlottedPoint {
    float x, y;
};

struct DrawnBar {
    float barPosition, halfWidth;
    std::int16_t page;
    std::vector<PlottedPoint> points;
};

struct DrawnRay {
    float rayLength, rayHeading;
    std::vector<DrawnBar> bars;
};

// Records everything the renderer works out, ray by ray and bar by bar.
class RayRecorder final : public RayObserver {
public:
    std::vector<DrawnRay> rays;

    void onRay(float rayLength, float rayHeading) override {
        rays.push_back({rayLength, rayHeading, {}});
    }
    void onBar(float barPosition, float halfWidth, std::int16_t activePage) override {
        rays.back().bars.push_back({barPosition, halfWidth, activePage, {}});
    }
    void onPoint(float x, float y) override { rays.back().bars.back().points.push_back({x, y}); }
};

// A demo on the scripted platform with the start-up already run, as the
// drawing finds it: page 1 active, page 0 visible, drawPage 0.
struct DemoFixture {
    ScriptedPlatform platform;
    std::unique_ptr<Demo> demo = std::make_unique<Demo>(platform);
    RayRecorder recorder;

    DemoFixture() { demo->rayObserver = &recorder; }
};

// Runs `body` and returns the run-time error it raised.
template <typename Body>
std::optional<RunTimeError> errorFrom(Body&& body) {
    try {
        body();
    } catch (const RunTimeError& error) {
        return error;
    }
    return std::nullopt;
}

inline int countColour(const Page& page, int colour) {
    int n = 0;
    for (auto pixel : page) n += pixel == colour;
    return n;
}

inline int pixelAt(const Page& page, int column, int row) {
    return page[static_cast<std::size_t>(row * ScreenWidth + column)];
}

}  // namespace rays::test
