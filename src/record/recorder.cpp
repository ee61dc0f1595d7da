#include "record/recorder.h"

#include <csignal>
#include <cstring>
#include <unordered_set>

namespace rays {

Recorder::Recorder(std::string path, SinkMaker makeSink) : path_(std::move(path)) {
    // The thread takes no signal: the end signals and stops belong to the
    // program's own thread.
    sigset_t all, previous;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &previous);
    try {
        thread_ =
            std::thread([this, make = std::move(makeSink)]() mutable { run(std::move(make)); });
    } catch (...) {
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        throw;
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

Recorder::~Recorder() {
    if (!stopped_) stop(Clock::now());
    if (thread_.joinable()) thread_.join();
}

std::shared_ptr<const Page> Recorder::keep(const Page& page) {
    for (std::size_t i = 0; i < kept_.size(); ++i) {
        if (*kept_[i] == page) {
            auto found = kept_[i];
            kept_.erase(kept_.begin() + static_cast<std::ptrdiff_t>(i));
            kept_.insert(kept_.begin(), found);
            return found;
        }
    }
    auto copy = std::make_shared<const Page>(page);
    kept_.insert(kept_.begin(), copy);
    if (kept_.size() > PagesKept) kept_.pop_back();
    return copy;
}

void Recorder::presented(const Page& page, Clock::time_point when) {
    if (stopped_) return;
    // The same picture presented again (a redraw, a page that came round to
    // the one on view) is no new frame: the one on view simply lasts.
    if (lastQueued_ && *lastQueued_ == page) return;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (queue_.size() >= MostQueued) return;
    }
    auto kept = keep(page);
    lastQueued_ = kept;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back({std::move(kept), when});
    }
    wake_.notify_one();
}

void Recorder::stop(Clock::time_point end) {
    if (stopped_) return;
    stopped_ = true;
    kept_.clear();
    lastQueued_.reset();
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        end_ = end;
    }
    wake_.notify_one();
}

std::optional<std::string> Recorder::finish() {
    if (!stopped_) stop(Clock::now());
    if (thread_.joinable()) thread_.join();
    if (!failure_) return std::nullopt;
    return "cannot record into " + path_ + ": " + *failure_;
}

std::size_t Recorder::framesQueued() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return queue_.size();
}

std::size_t Recorder::pagesHeld() const {
    std::unordered_set<const Page*> pages;
    for (const auto& page : kept_) pages.insert(page.get());
    const std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& entry : queue_) pages.insert(entry.page.get());
    return pages.size();
}

void Recorder::feed(FrameSink& sink, const Page& page, FrameSink::Milliseconds start,
                    FrameSink::Milliseconds duration) {
    if (failure_) return;
    failure_ = sink.add(page, start, duration);
}

void Recorder::run(SinkMaker makeSink) {
    using Milliseconds = FrameSink::Milliseconds;
    std::string why;
    std::unique_ptr<FrameSink> sink = makeSink(why);
    if (!sink) failure_ = why;

    std::optional<Clock::time_point> first;
    // Each moment is rounded where it falls, from the first present on, so
    // the frames' whole milliseconds add up to the time they were on view.
    const auto since = [&](Clock::time_point when) {
        return std::chrono::round<Milliseconds>(when - *first);
    };
    std::shared_ptr<const Page> pending;
    Milliseconds pendingStart{0};
    for (;;) {
        std::deque<Entry> entries;
        std::optional<Clock::time_point> end;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [&] { return !queue_.empty() || end_; });
            entries.swap(queue_);
            end = end_;
        }
        for (Entry& entry : entries) {
            if (!first) first = entry.when;
            const Milliseconds start = since(entry.when);
            if (pending && sink && start > pendingStart)
                feed(*sink, *pending, pendingStart, start - pendingStart);
            // A page on view for less than a millisecond is no frame.
            if (!pending || start > pendingStart) pendingStart = start;
            pending = std::move(entry.page);
        }
        if (end) {
            if (!sink) return;
            if (!pending) {
                if (!failure_) failure_ = "no picture was presented while it recorded";
                return;
            }
            const Milliseconds last = std::max(since(*end), pendingStart + Milliseconds(1));
            feed(*sink, *pending, pendingStart, last - pendingStart);
            // After a failure the sink has left the file as whole as it can.
            if (!failure_) failure_ = sink->finish();
            return;
        }
    }
}

}  // namespace rays
