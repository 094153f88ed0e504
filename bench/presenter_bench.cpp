// The presenter's diff: the bytes for a one-line scroll and for a page of the viewer, worked
// out by the frame encoder for an xterm with 256 colours.
#include <benchmark/benchmark.h>

#include "platform/terminal/frame_encoder.h"
#include "screen_frames.h"
#include "support/ansi_caps.h"

namespace {

using namespace octavo;
using namespace octavo::terminal;

// Alternates between two frames, so every iteration encodes the same kind of change.
void encode_between(benchmark::State& state, int first_top, int second_top)
{
    bench::ViewerBench v;
    const VideoMemory a = v.frame(first_top);
    const VideoMemory b = v.frame(second_top);
    const TerminalCaps caps = ansi_caps(ColourDepth::xterm256);
    const CursorState hidden{1, 1, false};
    TerminalModel model;
    encode_frame(caps, model, a, hidden);
    size_t bytes = 0;
    bool to_b = true;
    for (auto _ : state) {
        const std::string out = encode_frame(caps, model, to_b ? b : a, hidden);
        bytes += out.size();
        to_b = !to_b;
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes_per_frame"] =
        benchmark::Counter(static_cast<double>(bytes) / static_cast<double>(state.iterations()));
}

void presenter_one_line_scroll(benchmark::State& state) { encode_between(state, 100, 101); }
BENCHMARK(presenter_one_line_scroll);

void presenter_full_page(benchmark::State& state) { encode_between(state, 100, 124); }
BENCHMARK(presenter_full_page);

void presenter_first_screen(benchmark::State& state)
{
    bench::ViewerBench v;
    const VideoMemory a = v.frame(1);
    const TerminalCaps caps = ansi_caps(ColourDepth::xterm256);
    size_t bytes = 0;
    for (auto _ : state) {
        TerminalModel model;
        const std::string out = encode_frame(caps, model, a, CursorState{1, 1, false});
        bytes += out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes_per_frame"] =
        benchmark::Counter(static_cast<double>(bytes) / static_cast<double>(state.iterations()));
}
BENCHMARK(presenter_first_screen);

} // namespace
