// The terminal picture's share of a refresh: rendering a page into cells,
// and the bytes, time and heap allocations the frame writer spends on the
// animation, held against the cheapest encoding of the same changes.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "animation_pages.h"
#include "app/demo_state.h"
#include "app/start_up.h"
#include "terminal/braille_picture.h"
#if __has_include("terminal/terminal_frame_writer.h")
#include "terminal/terminal_frame_writer.h"
#endif

// Every heap allocation in this binary is counted, so a benchmark can report
// how many one refresh makes.
namespace {
std::atomic<long> allocations{0};
}

// The replacements pair malloc with free; the compiler, seeing them inlined
// into code that pairs new with delete, would warn of a mismatch.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
    ++allocations;
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace rays {
namespace {

TerminalSize sizeOf(const benchmark::State& state) {
    return {static_cast<int>(state.range(0)), static_cast<int>(state.range(1))};
}

// The cheapest bytes for the same changes, counted with no encoder at all:
// changed cells in reading order, each reached by the shortest of an absolute
// move (CUP), relative moves (CUU/CUD, CUF/CUB, CR, BS) and reprinting the
// unchanged cells in between when they are blanks or in the colour already
// set; the foreground set only when it changes; every frame inside the
// synchronized-output brackets and setting the black background once.
class EncodingBound {
public:
    // previous null: a full redraw, cleared to black, lit cells only.
    static long bytes(const CellGrid* previous, const CellGrid& grid) {
        EncodingBound bound;
        long total = 8 + 8 + 5 + (previous ? 0 : 4);  // ?2026h ?2026l 40m (2J)
        const TerminalCell blank{};
        for (int row = 0; row < grid.rows; ++row) {
            for (int col = 0; col < grid.cols; ++col) {
                const TerminalCell& cell = grid.at(col, row);
                if (cell == (previous ? previous->at(col, row) : blank)) continue;
                total += bound.move(grid, col, row);
                if (cell.glyph != U' ' && cell.colour != bound.colour_) {
                    total += 5;  // ESC[94m
                    bound.colour_ = cell.colour;
                }
                total += glyphBytes(cell.glyph);
                bound.row_ = row;
                bound.col_ = col + 1 < grid.cols ? col + 1 : -1;  // at the margin: column unknown
            }
        }
        return total;
    }

private:
    static int digits(int n) {
        return n >= 10000 ? 5 : n >= 1000 ? 4 : n >= 100 ? 3 : n >= 10 ? 2 : 1;
    }
    static int glyphBytes(char32_t c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : 3; }
    // ESC [ n X, the n left out when it is 1.
    static int relative(int n) { return n == 0 ? 0 : n == 1 ? 3 : 3 + digits(n); }

    long move(const CellGrid& grid, int col, int row) const {
        long best = 2 + digits(row + 1) + 1 + digits(col + 1) + 1;  // ESC[r;cH
        if (col == 0) best = row == 0 ? 3 : 3 + digits(row + 1);    // ESC[H, ESC[rH
        if (row_ < 0) return best;
        const long vertical = relative(std::abs(row - row_));
        // From column 0 after a CR: nothing, or CUF.
        best = std::min(best, vertical + 1 + relative(col));
        if (col_ < 0) return best;
        if (col == col_) best = std::min(best, vertical);
        if (col == col_ - 1) best = std::min(best, vertical + 1);  // BS
        best = std::min(best, vertical + relative(std::abs(col - col_)));
        if (row == row_ && col > col_) {
            long reprint = 0;
            for (int c = col_; c < col && reprint < best; ++c) {
                const TerminalCell& gap = grid.at(c, row);
                if (gap.glyph != U' ' && gap.colour != colour_) {
                    reprint = best;
                    break;
                }
                reprint += glyphBytes(gap.glyph);
            }
            best = std::min(best, reprint);
        }
        return best;
    }

    int col_ = -1;
    int row_ = -1;
    int colour_ = -1;
};

void setPointCounter(benchmark::State& state) {
    long points = 0;
    for (const std::uint8_t pixel : animationPages()[0]) points += pixel != 0;
    state.counters["points"] = static_cast<double>(points);
}

// The page to cells step alone.
void BM_Render(benchmark::State& state) {
    const TerminalSize size = sizeOf(state);
    CellGrid grid;
    std::size_t page = 0;
    for (auto _ : state) {
        renderBraillePicture(animationPages()[page], size, grid);
        benchmark::DoNotOptimize(grid.cells.data());
        page = (page + 1) % animationPages().size();
    }
    setPointCounter(state);
}

// One refresh of the animation: the next page rendered and diffed against the
// one shown before it. Reports the bytes per refresh, the bound for the same
// changes and their ratio, and the heap allocations per refresh.
void BM_AnimationRefresh(benchmark::State& state) {
    const TerminalSize size = sizeOf(state);
    BrailleFrameWriter writer;
    CellGrid grids[2];
    renderBraillePicture(animationPages()[0], size, grids[0]);
    renderBraillePicture(animationPages()[1], size, grids[1]);  // both grids have their storage
    writer.nextFrame(grids[0]);
    std::size_t page = 1;
    int current = 1;
    double bytes = 0;
    double bound = 0;
    long allocated = 0;
    for (auto _ : state) {
        const long before = allocations.load(std::memory_order_relaxed);
        renderBraillePicture(animationPages()[page], size, grids[current]);
        const auto frame = writer.nextFrame(grids[current]);
        allocated += allocations.load(std::memory_order_relaxed) - before;
        benchmark::DoNotOptimize(frame.data());
        bytes += static_cast<double>(frame.size());
        state.PauseTiming();
        bound += static_cast<double>(EncodingBound::bytes(&grids[1 - current], grids[current]));
        state.ResumeTiming();
        current = 1 - current;
        page = (page + 1) % animationPages().size();
    }
    state.counters["bytesPerRefresh"] =
        benchmark::Counter(bytes, benchmark::Counter::kAvgIterations);
    state.counters["boundPerRefresh"] =
        benchmark::Counter(bound, benchmark::Counter::kAvgIterations);
    state.counters["overBound"] = bytes / bound;
    state.counters["allocsPerRefresh"] =
        benchmark::Counter(static_cast<double>(allocated), benchmark::Counter::kAvgIterations);
    setPointCounter(state);
}

// A refresh after a resize or a return to the terminal: everything written.
void BM_FullRedraw(benchmark::State& state) {
    const TerminalSize size = sizeOf(state);
    BrailleFrameWriter writer;
    CellGrid grid;
    double bytes = 0;
    for (auto _ : state) {
        renderBraillePicture(animationPages()[0], size, grid);
        writer.forceFullRedraw();
        const auto frame = writer.nextFrame(grid);
        bytes += static_cast<double>(frame.size());
        benchmark::DoNotOptimize(frame.data());
    }
    const double bound = static_cast<double>(EncodingBound::bytes(nullptr, grid));
    state.counters["bytesPerFrame"] = benchmark::Counter(bytes, benchmark::Counter::kAvgIterations);
    state.counters["bound"] = bound;
    state.counters["overBound"] = bytes / static_cast<double>(state.iterations()) / bound;
}

// A refresh that finds nothing to write (the same page shown again).
void BM_UnchangedFrame(benchmark::State& state) {
    const TerminalSize size = sizeOf(state);
    BrailleFrameWriter writer;
    CellGrid grid;
    renderBraillePicture(animationPages()[0], size, grid);
    writer.nextFrame(grid);
    for (auto _ : state) {
        renderBraillePicture(animationPages()[0], size, grid);
        const auto frame = writer.nextFrame(grid);
        benchmark::DoNotOptimize(frame.data());
    }
}

void terminalSizes(benchmark::internal::Benchmark* b) {
    b->ArgNames({"cols", "rows"})
        ->Args({200, 66})
        ->Args({160, 60})
        ->Args({80, 24})
        ->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_Render)->Apply(terminalSizes);
BENCHMARK(BM_AnimationRefresh)->Apply(terminalSizes);
BENCHMARK(BM_FullRedraw)->Apply(terminalSizes);
BENCHMARK(BM_UnchangedFrame)->Apply(terminalSizes);

}  // namespace
}  // namespace rays
