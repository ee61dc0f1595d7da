#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "frontend/recording.h"
#include "record/frame_sink.h"

namespace rays {

// A recording that costs the program's thread a comparison and, now and
// then, a copy of a page: the frames go to a thread of their own, which
// times them, encodes them and writes the file.
//
// The animation shows six pages over and over, so the pages seen last are
// kept, and a frame that shows one of them again is a reference to it: an
// hour's recording holds no more pages in memory than a minute's. Should the
// encoding fall behind by more than MostQueued frames, newer presents are
// left out (the page before stays on view in the file) rather than held.
class Recorder final : public Recording {
public:
    // Makes the sink on the recording's thread; null with the reason in `why`
    // when it cannot.
    using SinkMaker = std::function<std::unique_ptr<FrameSink>(std::string& why)>;

    static constexpr std::size_t MostQueued = 600;
    static constexpr std::size_t PagesKept = 8;

    // `path` names the file in messages.
    Recorder(std::string path, SinkMaker makeSink);
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;
    ~Recorder() override;

    void presented(const Page& page, Clock::time_point when) override;
    void stop(Clock::time_point end) override;
    std::optional<std::string> finish() override;

    // Distinct pages held now, in the queue and among those kept, and the
    // frames waiting for the recording's thread: for tests.
    std::size_t pagesHeld() const;
    std::size_t framesQueued() const;

private:
    struct Entry {
        std::shared_ptr<const Page> page;
        Clock::time_point when;
    };

    void run(SinkMaker makeSink);
    std::shared_ptr<const Page> keep(const Page& page);
    void feed(FrameSink& sink, const Page& page, FrameSink::Milliseconds start,
              FrameSink::Milliseconds duration);

    std::string path_;
    // The program's thread alone.
    std::vector<std::shared_ptr<const Page>> kept_;  // the newest first
    std::shared_ptr<const Page> lastQueued_;
    bool stopped_ = false;
    // Shared with the recording's thread.
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Entry> queue_;
    std::optional<Clock::time_point> end_;
    // The recording's thread alone, read after it has ended.
    std::optional<std::string> failure_;
    std::thread thread_;
};

}  // namespace rays
