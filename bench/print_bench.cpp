// Printing a full chapter: to LPT1 as a device that takes everything, through a spooler
// command, and into a file with print to disk.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/scripted_platform.h"
#include "format/plain_text.h"
#include "printing/print_to_disk.h"
#include "printing/printer.h"
#include "sample_text.h"
#include "run/main_line.h"
#include "run/reader.h"

namespace {

using namespace octavo;

// The platform is declared before the reader that works on it, so it is destroyed after it.
struct PrintingReader {
    ScriptedPlatform platform;
    std::unique_ptr<Reader> reader;
    // Sum of the plain lines plus two bytes of line end each, so an empty line counts as 2. It is
    // the basis of the reported throughput.
    size_t bytes_per_job = 0;

    // With nullopt LPT1 stays unset. The variable is set before the reader and its services are
    // made, so it is already there when they start.
    explicit PrintingReader(std::optional<std::string> lpt1)
    {
        platform.real_printer = true;
        if (lpt1)
            platform.environment_variables["LPT1"] = *lpt1;
        reader = std::make_unique<Reader>(platform, ProgramArguments{"BOOK", std::nullopt, "BOOK"});
        initialise_services(*reader);
        Reader& r = *reader;
        const auto lines = bench::sample_lines(50000, max_chapter_lines);
        // The block has to be in place before area() is used to store lines. Lines are numbered
        // from 1, hence i + 1.
        r.line_table.block = HeapBlock(r.heap, line_table_size);
        for (size_t i = 0; i < lines.size(); ++i)
            r.line_table.area().store(static_cast<int>(i) + 1, lines[i]);
        r.line_table.line_count = static_cast<int>(lines.size());
        r.book.settings.print_enabled = true;
        for (int i = 1; i <= r.line_table.line_count; ++i)
            bytes_per_job += plain_line(r.line_table.line(i)).size() + 2;
    }
};

void print_all_to_device(benchmark::State& state)
{
    PrintingReader p(std::string("/dev/null"));
    for (auto _ : state)
        print_all(p.reader->printer, p.reader->line_table, p.reader->book.settings, p.reader->screen);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * p.bytes_per_job));
    state.counters["lines"] = p.reader->line_table.line_count;
}
BENCHMARK(print_all_to_device);

// cat discards what it reads, so the time covers handing the job to a command but no real
// spooling.
void print_all_to_spooler(benchmark::State& state)
{
    PrintingReader p(std::string("|cat >/dev/null"));
    for (auto _ : state)
        print_all(p.reader->printer, p.reader->line_table, p.reader->book.settings, p.reader->screen);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * p.bytes_per_job));
}
BENCHMARK(print_all_to_spooler)->Unit(benchmark::kMillisecond);

void print_to_disk_file(benchmark::State& state)
{
    PrintingReader p(std::nullopt);
    const std::string name = (std::filesystem::temp_directory_path() / "octavo-print-bench.txt").string();
    for (auto _ : state) {
        // Each job uses up the typed file name and Enter, so they are scripted again every round.
        // All rounds use the same name, and one remove after the loop is enough.
        p.platform.type(name).key(key::enter);
        print_to_disk(p.reader->line_table, p.reader->book.settings, p.reader->screen);
    }
    std::filesystem::remove(name);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * p.bytes_per_job));
}
BENCHMARK(print_to_disk_file);

} // namespace
