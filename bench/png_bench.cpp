// What a PNG costs: F12's one page, and one frame of an animation streamed to a file as a
// recording would write it, each frame one of the animation's real pages.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "animation_pages.h"
#include "app/start_up.h"
#include "png/png_writer.h"

namespace rays {
namespace {

void BM_encodePagePng(benchmark::State& state) {
    const auto compression = static_cast<PngCompression>(state.range(0));
    state.SetLabel(compression == PngCompression::Quick ? "quick" : "smallest");
    const Page& page = animationPages().front();
    std::size_t bytes = 0;
    for (auto _ : state) {
        const auto png = encodePng(page, PixelShape::FourThreeScreen, compression);
        bytes = png.size();
        benchmark::DoNotOptimize(png.data());
    }
    state.counters["file_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_encodePagePng)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_streamPageFrame(benchmark::State& state) {
    const auto compression = static_cast<PngCompression>(state.range(0));
    state.SetLabel(compression == PngCompression::Quick ? "quick" : "smallest");
    const auto& pages = animationPages();
    std::FILE* file = std::tmpfile();
    AnimatedPngWriter writer(file, PngHeader::pages(PixelShape::FourThreeScreen, compression));
    std::size_t next = 0;
    for (auto _ : state) {
        if (writer.addFrame(pages[next], {23, 1000})) state.SkipWithError("the write failed");
        next = (next + 1) % pages.size();
    }
    writer.finish();
    std::fseek(file, 0, SEEK_END);
    state.counters["bytes_per_frame"] =
        static_cast<double>(std::ftell(file)) / static_cast<double>(writer.frames());
    std::fclose(file);
}
BENCHMARK(BM_streamPageFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace rays
