#include "neutral/braille_picture.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace rays {
namespace {

// Pages like the program's own: four spindle-shaped bands of lone light-blue
// points whose axes meet at the centre, each band a row of short bars across
// its axis, widest in the middle, and bar i on page 1 + i % 6, so that showing
// the pages in turn is the animation a refresh has to follow.
std::vector<Page> wavePages() {
    std::vector<Page> pages(6, Page{});
    const double pi = 3.14159265358979;
    const double centreX = 160, centreY = 100;
    const double angles[] = {0.35, 0.35 + pi / 2, 0.35 + pi, 0.35 + 3 * pi / 2};
    int bar = 0;
    for (const double angle : angles) {
        const double length = 150;
        const double dx = std::cos(angle), dy = std::sin(angle) * 0.8;  // the screen's 1.2 pixel height
        const int bars = 100;
        for (int b = 1; b < bars; ++b, ++bar) {
            const double t = static_cast<double>(b) / bars;
            const double ax = centreX + dx * length * t, ay = centreY + dy * length * t;
            const double halfWidth = 40 * std::sin(pi * t);
            const int pointsPerSide = 20;
            for (int k = -pointsPerSide; k <= pointsPerSide; ++k) {
                const double offset = halfWidth * k / pointsPerSide + 2 * std::sin(6 * pi * t);
                const int x = static_cast<int>(std::lround(ax - dy * offset));
                const int y = static_cast<int>(std::lround(ay + dx * offset));
                if (x >= 0 && x < ScreenWidth && y >= 0 && y < ScreenHeight) pages[bar % 6][y * ScreenWidth + x] = 9;
            }
        }
    }
    return pages;
}

const std::vector<Page>& pages() {
    static const std::vector<Page> all = wavePages();
    return all;
}

TerminalSize sizeOf(const benchmark::State& state) {
    return {static_cast<int>(state.range(0)), static_cast<int>(state.range(1))};
}

void setPointCounter(benchmark::State& state) {
    long points = 0;
    for (const std::uint8_t pixel : pages()[0]) points += pixel != 0;
    state.counters["points"] = static_cast<double>(points);
}

// The page to cells step alone.
void BM_Render(benchmark::State& state) {
    const TerminalSize size = sizeOf(state);
    CellGrid grid;
    std::size_t page = 0;
    for (auto _ : state) {
        renderBraillePicture(pages()[page], size, grid);
        benchmark::DoNotOptimize(grid.cells.data());
        page = (page + 1) % pages().size();
    }
    setPointCounter(state);
}

// One refresh of the animation: the next page rendered and diffed against the
// one shown before it.
void BM_RenderAndDiff(benchmark::State& state) {
    const TerminalSize size = sizeOf(state);
    BrailleFrameWriter writer;
    CellGrid grid;
    renderBraillePicture(pages()[0], size, grid);
    writer.nextFrame(grid);
    std::size_t page = 1;
    double bytes = 0;
    for (auto _ : state) {
        renderBraillePicture(pages()[page], size, grid);
        const std::string frame = writer.nextFrame(grid);
        bytes += static_cast<double>(frame.size());
        benchmark::DoNotOptimize(frame.data());
        page = (page + 1) % pages().size();
    }
    state.counters["bytesPerFrame"] = benchmark::Counter(bytes, benchmark::Counter::kAvgIterations);
    setPointCounter(state);
}

// A refresh after a resize or a return to the terminal: everything written.
void BM_FullRedraw(benchmark::State& state) {
    const TerminalSize size = sizeOf(state);
    BrailleFrameWriter writer;
    CellGrid grid;
    double bytes = 0;
    for (auto _ : state) {
        renderBraillePicture(pages()[0], size, grid);
        writer.forceFullRedraw();
        const std::string frame = writer.nextFrame(grid);
        bytes += static_cast<double>(frame.size());
        benchmark::DoNotOptimize(frame.data());
    }
    state.counters["bytesPerFrame"] = benchmark::Counter(bytes, benchmark::Counter::kAvgIterations);
}

// A refresh that finds nothing to write (the same page shown again).
void BM_UnchangedFrame(benchmark::State& state) {
    const TerminalSize size = sizeOf(state);
    BrailleFrameWriter writer;
    CellGrid grid;
    renderBraillePicture(pages()[0], size, grid);
    writer.nextFrame(grid);
    for (auto _ : state) {
        renderBraillePicture(pages()[0], size, grid);
        const std::string frame = writer.nextFrame(grid);
        benchmark::DoNotOptimize(frame.data());
    }
}

void terminalSizes(benchmark::internal::Benchmark* b) {
    b->ArgNames({"cols", "rows"})->Args({160, 60})->Args({80, 24})->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_Render)->Apply(terminalSizes);
BENCHMARK(BM_RenderAndDiff)->Apply(terminalSizes);
BENCHMARK(BM_FullRedraw)->Apply(terminalSizes);
BENCHMARK(BM_UnchangedFrame)->Apply(terminalSizes);

}  // namespace
}  // namespace rays
