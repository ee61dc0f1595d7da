// The window's share of a frame: scaling the page into the window surface,
// and how closely the real platform keeps a countdown of 1 ms steps.

#include <benchmark/benchmark.h>

#include "app/presentation.h"
#include "native/native_platform.h"
#include "neutral/picture_scaler.h"

namespace rays {
namespace {

void BM_scalePageIntoWindow(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    std::array<std::uint32_t, 16> palette{};
    for (int c = 0; c < 16; ++c) palette[static_cast<std::size_t>(c)] = 0x010101u * static_cast<std::uint32_t>(c * 16);
    Page page{};
    for (std::size_t i = 0; i < page.size(); i += 29) page[i] = 9;
    std::vector<std::uint32_t> surface(static_cast<std::size_t>(width * height));
    PictureScaler scaler(palette);
    scaler.fit(fitPicture(width, height));
    for (auto _ : state) {
        scaler.draw(page, surface.data(), width * 4);
        benchmark::DoNotOptimize(surface.data());
    }
}
BENCHMARK(BM_scalePageIntoWindow)->Args({960, 720})->Args({1920, 1080})->Args({3840, 2160})
    ->Unit(benchmark::kMicrosecond);

// A start-speed frame's countdown, 23 steps, on the real clock: the wall
// time it takes is the frame period less the page copy and the two polls.
void BM_countdown23Steps(benchmark::State& state) {
    NativePlatform platform(NativeOptions{}, takeStandardInput());
    for (auto _ : state) countDown(platform, 23);
}
BENCHMARK(BM_countdown23Steps)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(100);

}  // namespace
}  // namespace rays
