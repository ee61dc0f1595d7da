#include "terminal/frame_sender.h"

#include <gtest/gtest.h>

#include <deque>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "terminal_model.h"

namespace rays {
namespace {

using test::expectShows;
using test::TerminalModel;

// A terminal whose every write takes a scripted number of bytes (all of them
// once the script is used up), or fails; whatever it takes reaches a model
// terminal behind it.
class ScriptedSink final : public TerminalSink {
public:
    static constexpr long Fail = -1;
    static constexpr long All = -2;

    ScriptedSink(int cols, int rows) : terminal(cols, rows) {}

    std::optional<std::size_t> writeNow(std::string_view bytes) override {
        long room = All;
        if (!script.empty()) {
            room = script.front();
            script.pop_front();
        }
        if (room == Fail) return std::nullopt;
        const std::size_t taken =
            room == All ? bytes.size() : std::min(bytes.size(), static_cast<std::size_t>(room));
        terminal.feed(bytes.substr(0, taken));
        received.append(bytes.substr(0, taken));
        return taken;
    }

    std::deque<long> script;
    TerminalModel terminal;
    std::string received;
};

// A grid of the picture with a few points that move with `step`.
CellGrid frameGrid(int step, TerminalSize size) {
    auto page = std::make_unique<Page>(Page{});
    for (int i = 0; i < 80; ++i)
        (*page)[((i * 41 + step * 13) % ScreenHeight) * ScreenWidth +
                (i * 67 + step * 7) % ScreenWidth] = 9;
    return renderBraillePicture(*page, size);
}

// The braille writer as a frame source over whichever grid is newest.
struct GridFrames final : FrameSource {
    BrailleFrameWriter writer;
    const CellGrid* grid = nullptr;
    std::string_view nextFrame() override { return writer.nextFrame(*grid); }
    void forceFullRedraw() override { writer.forceFullRedraw(); }
    FrameSent send(FrameSender& sender, const CellGrid& newest, TerminalSink& sink) {
        grid = &newest;
        return sender.send(*this, sink);
    }
};

const char* describe(FrameSent sent) {
    switch (sent) {
        case FrameSent::Nothing: return "Nothing";
        case FrameSent::Whole: return "Whole";
        case FrameSent::Partly: return "Partly";
        case FrameSent::Dropped: return "Dropped";
        case FrameSent::Failed: return "Failed";
    }
    return "?";
}

// Each case scripts what the terminal takes, write by write, while grids 0,
// 1, 2, ... are sent one after another; once the script is used up the
// terminal takes everything, and a last send of the newest grid must leave
// it showing exactly that grid.
TEST(FrameSender, TerminalEndsShowingTheNewestGridWhateverItTook) {
    const TerminalSize size{80, 24};
    constexpr long Fail = ScriptedSink::Fail;
    struct Case {
        const char* name;
        std::vector<long> takes;          // per write
        std::vector<FrameSent> expected;  // per send, grids 0, 1, ...
        bool fullRedrawAtTheEnd;          // the last frame clears the screen
    };
    const Case cases[] = {
        {"all taken", {}, {FrameSent::Whole, FrameSent::Whole, FrameSent::Whole}, false},
        {"a failed write forces a full redraw",
         {Fail},
         {FrameSent::Failed, FrameSent::Whole},
         true},
        {"a failed write after a good frame forces a full redraw",
         {ScriptedSink::All, Fail},
         {FrameSent::Whole, FrameSent::Failed, FrameSent::Whole},
         true},
        {"a short write: the rest goes out first, newer grids are dropped meanwhile",
         {ScriptedSink::All, 100, 0, 0, 50},
         {FrameSent::Whole, FrameSent::Partly, FrameSent::Dropped, FrameSent::Dropped,
          FrameSent::Dropped, FrameSent::Whole},
         false},
        {"a short write whose rest then fails",
         {ScriptedSink::All, 100, Fail},
         {FrameSent::Whole, FrameSent::Partly, FrameSent::Failed, FrameSent::Whole},
         true},
        {"a terminal that took nothing of a frame",
         {ScriptedSink::All, 0, 0},
         {FrameSent::Whole, FrameSent::Partly, FrameSent::Dropped, FrameSent::Whole},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedSink sink(size.cols, size.rows);
        sink.script.assign(c.takes.begin(), c.takes.end());
        FrameSender sender;
        GridFrames frames;
        CellGrid grid;
        std::size_t lastFrameStart = 0;
        for (std::size_t step = 0; step < c.expected.size(); ++step) {
            grid = frameGrid(static_cast<int>(step), size);
            lastFrameStart = sink.received.size();
            const FrameSent sent = frames.send(sender, grid, sink);
            EXPECT_EQ(sent, c.expected[step])
                << c.name << ", send " << step << ": expected " << describe(c.expected[step])
                << ", got " << describe(sent);
        }
        EXPECT_TRUE(sender.unsent().empty()) << c.name;
        EXPECT_EQ(frames.send(sender, grid, sink), FrameSent::Nothing)
            << c.name << ": nothing left to send";
        expectShows(sink.terminal, grid, c.name);
        const bool cleared = sink.received.find("\x1b[2J", lastFrameStart) != std::string::npos;
        EXPECT_EQ(cleared, c.fullRedrawAtTheEnd) << c.name;
    }
}

// An 80 x 24 terminal that took the first of two frames whole and `taken`
// bytes of the second; its later writes take what `then` scripts.
struct SecondFramePartWayOut {
    SecondFramePartWayOut(long taken, std::initializer_list<long> then) {
        sink.script = {ScriptedSink::All, taken};
        sink.script.insert(sink.script.end(), then);
        EXPECT_EQ(frames.send(sender, first, sink), FrameSent::Whole);
        EXPECT_EQ(frames.send(sender, second, sink), FrameSent::Partly);
    }

    const TerminalSize size{80, 24};
    ScriptedSink sink{size.cols, size.rows};
    FrameSender sender;
    GridFrames frames;
    const CellGrid first = frameGrid(0, size);
    const CellGrid second = frameGrid(1, size);
};

// The rest of a frame alone, as it goes on when the terminal has room again:
// no newer frame is asked for, and a failure leaves a full redraw to come.
TEST(FrameSender, TheRestGoesOnAloneWithoutANewerFrame) {
    SecondFramePartWayOut out(100, {50});
    auto& [size, sink, sender, frames, first, second] = out;
    const CellGrid newer = frameGrid(2, size);
    frames.grid = &newer;  // what a send would bring the terminal to now
    EXPECT_EQ(sender.sendRest(frames, sink), FrameSent::Partly);
    EXPECT_EQ(sender.sendRest(frames, sink), FrameSent::Whole);
    EXPECT_EQ(sender.sendRest(frames, sink), FrameSent::Nothing);
    expectShows(sink.terminal, second, "after the rest of the second frame");

    sink.script = {100, ScriptedSink::Fail};
    ASSERT_EQ(frames.send(sender, newer, sink), FrameSent::Partly);
    EXPECT_EQ(sender.sendRest(frames, sink), FrameSent::Failed);
    EXPECT_TRUE(sender.unsent().empty());
    const std::size_t before = sink.received.size();
    EXPECT_EQ(frames.send(sender, newer, sink), FrameSent::Whole);
    EXPECT_NE(sink.received.find("\x1b[2J", before), std::string::npos) << "no full redraw";
}

// A resize while a frame is part way out: the rest goes out first, then the
// full redraw at the new size, so the terminal never gets a new frame in the
// middle of an old one's sequence.
TEST(FrameSender, FullRedrawWaitsForTheRestOfTheLastFrame) {
    SecondFramePartWayOut out(37, {0});
    auto& [size, sink, sender, frames, first, second] = out;
    const std::string rest(sender.unsent());
    frames.forceFullRedraw();
    const CellGrid resized = frameGrid(2, size);
    EXPECT_EQ(frames.send(sender, resized, sink), FrameSent::Dropped);
    const std::size_t before = sink.received.size();
    EXPECT_EQ(frames.send(sender, resized, sink), FrameSent::Whole);
    const std::string sent = sink.received.substr(before);
    EXPECT_TRUE(sent.starts_with(rest)) << "the rest of the last frame did not go first";
    EXPECT_NE(sent.find("\x1b[2J", rest.size()), std::string::npos) << "no full redraw after it";
    expectShows(sink.terminal, resized, "after the resize");
}

}  // namespace
}  // namespace rays
