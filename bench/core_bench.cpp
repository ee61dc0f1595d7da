// What the program's speed rests on: a point, a page copy (the animation's,
// which only shares the source's pixels, and the drawing's, whose next point
// makes the block move, beside the plain block move it should be), and the
// whole figure drawn into the in-memory display with no window behind it.
// Each build measures its own arithmetic, named in the label: configure a
// second build with -DRAYS_PORTABLE_NUMERICS=ON to measure the software one
// beside the x87's.

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/start_up.h"
#include "display/paged_display.h"
#include "runtime/numeric.h"

namespace rays {
namespace {

// Shows nothing, takes no key, never waits.
class NullPlatform final : public Platform {
public:
    void writeText(std::string_view) override {}
    void clearText() override {}
    bool enterGraphics() override { return true; }
    void showPage(const Page& page, PageStamp) override { benchmark::DoNotOptimize(page.data()); }
    void leaveGraphics() override {}
    KeyString takeKey() override { return {}; }
    Clock::time_point now() override { return {}; }
    void waitUntil(Clock::time_point) override {}
    bool interactive() override { return false; }
    void frameDelayChanged(float) override {}
};

void BM_plotPoint(benchmark::State& state) {
    NullPlatform platform;
    auto display = std::make_unique<PagedDisplay>(platform);
    display->setScreen(1, 0);
    display->setWorldWindow(0, 1, 600, 400);
    float x = 0;
    for (auto _ : state) {
        display->plotPoint(x, 200, 9);
        x = x < 600 ? x + 0.37f : 0;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_plotPoint);

void BM_copyPage(benchmark::State& state) {
    NullPlatform platform;
    auto display = std::make_unique<PagedDisplay>(platform);
    display->setScreen(1, 0);
    for (auto _ : state) {
        display->copyPage(3, 0);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(sizeof(Page)));
}
BENCHMARK(BM_copyPage);

void BM_copyPageThenPlot(benchmark::State& state) {
    NullPlatform platform;
    auto display = std::make_unique<PagedDisplay>(platform);
    display->setScreen(3, 0);
    display->setWorldWindow(0, 1, 600, 400);
    for (auto _ : state) {
        display->copyPage(3, 0);
        display->plotPoint(300, 200, 9);  // the source changes: it moves out
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(sizeof(Page)));
}
BENCHMARK(BM_copyPageThenPlot);

void BM_memcpy64000(benchmark::State& state) {
    std::vector<std::uint8_t> source(sizeof(Page), 9), target(sizeof(Page));
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), source.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(sizeof(Page)));
}
BENCHMARK(BM_memcpy64000);

// The renderer takes two sines a bar, of angles between 0 and pi: in the
// software arithmetic they are the dearest thing it does.
void BM_sine(benchmark::State& state) {
    state.SetLabel(std::string(numericPathName));
    float angle = 0.001f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(sine(Real{angle}));
        angle = angle < 3.14f ? angle + 0.0137f : 0.001f;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_sine);

// 22,552 points, 2,534 page steps and polls, 151,804 stored values.
void BM_drawFigureSet(benchmark::State& state) {
    state.SetLabel(std::string(numericPathName));
    NullPlatform platform;
    for (auto _ : state) {
        auto demo = std::make_unique<Demo>(platform);
        startUp(*demo);
        drawFigureSet(*demo);
        benchmark::DoNotOptimize(demo->display.page(1).data());
    }
}
BENCHMARK(BM_drawFigureSet)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace rays
