// decode_lines on a full-size chapter, next to counting its lines and a plain copy of the
// same output.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "pack/text_coding.h"
#include "sample_text.h"
#include "format/decoder.h"

namespace {

using namespace octavo;

struct Chapter {
    std::vector<uint8_t> coded;
    CodeTable table{};
    size_t output_bytes = 0; // slot bytes of the lines it decodes to
};

const Chapter& chapter()
{
    static const Chapter c = [] {
        Chapter ch;
        const auto lines = bench::sample_lines(50000, max_chapter_lines);
        ch.table = pack::choose_code_table(lines);
        ch.coded = pack::encode_text(lines, ch.table);
        ch.output_bytes = lines.size() * line_slot_size;
        return ch;
    }();
    return c;
}

void decode_lines_50000(benchmark::State& state)
{
    const Chapter& c = chapter();
    std::vector<uint8_t> area(line_table_size);
    for (auto _ : state) {
        const int n = decode_lines(LineArea(area), c.coded, c.table);
        benchmark::DoNotOptimize(n);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c.output_bytes));
    state.counters["coded_bytes"] = static_cast<double>(c.coded.size());
    state.counters["output_bytes"] = static_cast<double>(c.output_bytes);
}
BENCHMARK(decode_lines_50000);

// Counting the lines of the same chapter without storing them, as the reader does for the
// part it decodes after the first screen.
void count_lines_50000(benchmark::State& state)
{
    const Chapter& c = chapter();
    std::vector<uint8_t> area(line_table_size);
    const LineDecoder decoder(LineArea(area), c.table);
    for (auto _ : state) {
        const int n = decoder.count_after(c.coded);
        benchmark::DoNotOptimize(n);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c.coded.size()));
}
BENCHMARK(count_lines_50000);

// The floor for decode_lines: copying its output without decoding anything.
void memcpy_same_output(benchmark::State& state)
{
    const Chapter& c = chapter();
    std::vector<uint8_t> from(c.output_bytes, 'x');
    std::vector<uint8_t> to(c.output_bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c.output_bytes));
}
BENCHMARK(memcpy_same_output);

} // namespace
