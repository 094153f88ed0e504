// A full redraw of the 24 text rows into video memory, and the status line alone.
#include <benchmark/benchmark.h>

#include "screen_frames.h"
#include "viewer/status_line.h"

namespace {

using namespace octavo;

void redraw_24_lines(benchmark::State& state)
{
    bench::ViewerBench v;
    int top = 1;
    for (auto _ : state) {
        v.draw(top);
        // Runs through 1 to 700 and back to 1, so each round draws different lines and the last
        // row, 723 at most, stays inside a 790-line chapter.
        top = top % 700 + 1;
        benchmark::DoNotOptimize(v.reader->screen.video().cells.data());
    }
}
BENCHMARK(redraw_24_lines);

void status_line_only(benchmark::State& state)
{
    bench::ViewerBench v;
    v.draw(1);
    for (auto _ : state) {
        // Changes the line number every round, from 700 back to 1, so the same status line is not
        // written twice in a row.
        v.state.top_line = static_cast<int16_t>(v.state.top_line % 700 + 1);
        write_status_line(v.reader->screen, v.reader->book.settings, v.reader->line_table.line_count, v.state);
        benchmark::DoNotOptimize(v.reader->screen.video().cells.data());
    }
}
BENCHMARK(status_line_only);

} // namespace
