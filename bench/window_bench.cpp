// The window's share of a frame: scaling the page into the window surface,
// how closely the real platform keeps a countdown of 1 ms steps, and what
// the platform adds to the drawing.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>

#include "app/presentation.h"
#include "app/start_up.h"
#include "native/native_platform.h"
#include "picture/picture_scaler.h"

namespace rays {
namespace {

// The least a presenter of a scaled page can do, the bound the scaler is held
// to: plain nearest neighbour, each page row built once into a line through a
// column table and then copied to the window rows it covers.
class NearestNeighbourPresenter {
public:
    NearestNeighbourPresenter(const std::array<std::uint32_t, 16>& palette, PictureRect rect)
        : palette_(palette), rect_(rect), line_(static_cast<std::size_t>(rect.width)) {
        for (int x = 0; x < rect.width; ++x) columns_.push_back(x * ScreenWidth / rect.width);
    }

    void draw(const Page& page, std::uint32_t* surface, int pitch) {
        auto* out = reinterpret_cast<std::uint8_t*>(surface + rect_.x) +
                    static_cast<std::ptrdiff_t>(rect_.y) * pitch;
        const std::size_t lineBytes = line_.size() * sizeof(std::uint32_t);
        int y = 0;
        for (int row = 0; row < ScreenHeight; ++row) {
            const std::uint8_t* in = page.data() + row * ScreenWidth;
            for (std::size_t x = 0; x < line_.size(); ++x)
                line_[x] = palette_[in[columns_[x]] & 15];
            for (; y < rect_.height && y * ScreenHeight / rect_.height == row; ++y, out += pitch)
                std::memcpy(out, line_.data(), lineBytes);
        }
    }

private:
    std::array<std::uint32_t, 16> palette_;
    PictureRect rect_;
    std::vector<int> columns_;
    std::vector<std::uint32_t> line_;
};

// The scaler's time per frame, with the bound's measured in the same run,
// frame by frame in turn, so that both meet the same machine: the counters
// give the bound and the scaler's time as a multiple of it. The page is
// sparse points on black, as the demo's are (page 0), or noise where no two
// neighbours need be alike, the scaler's worst case (page 1).
void BM_scalePageIntoWindow(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    std::array<std::uint32_t, 16> palette{};
    for (int c = 0; c < 16; ++c)
        palette[static_cast<std::size_t>(c)] = 0x010101u * static_cast<std::uint32_t>(c * 16);
    Page page{};
    if (state.range(2) == 0) {
        for (std::size_t i = 0; i < page.size(); i += 29) page[i] = 9;
    } else {
        std::uint32_t noise = 12345;
        for (auto& pixel : page) {
            noise = noise * 1664525u + 1013904223u;
            pixel = static_cast<std::uint8_t>(noise >> 28);
        }
    }
    std::vector<std::uint32_t> surface(static_cast<std::size_t>(width * height));
    const PictureRect rect = fitPicture(width, height);
    PictureScaler scaler(palette);
    scaler.fit(rect);
    NearestNeighbourPresenter bound(palette, rect);
    Clock::duration scalerTime{}, boundTime{};
    for (auto _ : state) {
        const auto start = Clock::now();
        scaler.draw(page, surface.data(), width * 4);
        benchmark::DoNotOptimize(surface.data());
        benchmark::ClobberMemory();
        const auto between = Clock::now();
        bound.draw(page, surface.data(), width * 4);
        benchmark::DoNotOptimize(surface.data());
        benchmark::ClobberMemory();
        const auto end = Clock::now();
        scalerTime += between - start;
        boundTime += end - between;
        state.SetIterationTime(std::chrono::duration<double>(between - start).count());
    }
    const double frames = static_cast<double>(state.iterations());
    state.counters["bound_us"] =
        std::chrono::duration<double, std::micro>(boundTime).count() / frames;
    state.counters["x_bound"] = std::chrono::duration<double>(scalerTime).count() /
                                std::chrono::duration<double>(boundTime).count();
}
BENCHMARK(BM_scalePageIntoWindow)
    ->ArgNames({"", "", "page"})
    ->Args({960, 720, 0})
    ->Args({1920, 1080, 0})
    ->Args({3840, 2160, 0})
    ->Args({960, 720, 1})
    ->Args({1920, 1080, 1})
    ->Args({3840, 2160, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// A start-speed frame's countdown, 23 steps, on the real clock: the wall
// time it takes is the frame period less the page copy and the two polls.
void BM_countdown23Steps(benchmark::State& state) {
    NativePlatform platform(NativeOptions{}, takeStandardInput());
    for (auto _ : state) countDown(platform, 23);
}
BENCHMARK(BM_countdown23Steps)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(100);

// The drawing phase on the real platform, against BM_drawFigureSet of the
// core alone: every bar's page copy is shown and every bar polls a key, so
// this is what showing and polling add. Needs a display (a window) or a
// terminal on standard output, and a terminal on standard input (redirected
// input would be read as keys).
void BM_drawFigureSetOnThePlatform(benchmark::State& state) {
    NativePlatform platform(NativeOptions{}, takeStandardInput());
    auto demo = std::make_unique<Demo>(platform);
    startUp(*demo);
    if (demo->display.mode() != DisplayMode::Graphics) {
        state.SkipWithError("no screen for the picture");
        return;
    }
    for (auto _ : state) {
        drawFigureSet(*demo);
        benchmark::DoNotOptimize(demo->display.page(1).data());
    }
    platform.leaveGraphics();
}
BENCHMARK(BM_drawFigureSetOnThePlatform)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

}  // namespace
}  // namespace rays
