// What a recorded video costs: bytes on disk for each second of the run, and
// the recording thread's time for each frame, for the animation at its start
// speed and for frames that each show a page never seen before (the drawing).

#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "animation_pages.h"
#include "app/start_up.h"
#include "record/video_sink.h"

namespace rays {
namespace {

using Milliseconds = FrameSink::Milliseconds;
constexpr Milliseconds StartFrame{23};

enum class Pages { Animation, NeverSeen };

void BM_recordVideo(benchmark::State& state) {
    const auto pages = static_cast<Pages>(state.range(0));
    state.SetLabel(pages == Pages::Animation ? "the animation" : "pages never seen");
    char path[] = "/tmp/rays-bench-XXXXXX";
    const int fd = ::mkstemp(path);
    if (fd < 0) {
        state.SkipWithError("no temporary file");
        return;
    }
    std::string why;
    auto sink = VideoSink::open(::dup(fd), "bench.mkv", why);
    if (!sink) {
        state.SkipWithError(why.c_str());
        ::close(fd);
        return;
    }
    const auto& shown = animationPages();
    Page page = shown.front();
    std::size_t frame = 0;
    for (auto _ : state) {
        if (pages == Pages::Animation) {
            page = shown[frame % shown.size()];
        } else {
            // A dot that walks across the top rows: every page a new one.
            page[frame % (ScreenWidth * 8)] ^= 0x09;
        }
        if (auto failure = sink->add(page, StartFrame * frame, StartFrame)) {
            state.SkipWithError(failure->c_str());
            break;
        }
        ++frame;
    }
    if (auto failure = sink->finish()) state.SkipWithError(failure->c_str());
    sink.reset();
    struct stat file {};
    ::fstat(fd, &file);
    ::close(fd);
    ::unlink(path);
    const double seconds = static_cast<double>(frame) * StartFrame.count() / 1000.0;
    state.counters["kB_per_second"] = static_cast<double>(file.st_size) / 1000.0 / seconds;
}
// Two minutes of the animation, key frames every half minute included.
BENCHMARK(BM_recordVideo)
    ->Arg(static_cast<int>(Pages::Animation))
    ->Iterations(2 * 60 * 1000 / 23)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_recordVideo)
    ->Arg(static_cast<int>(Pages::NeverSeen))
    ->Iterations(300)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace rays
