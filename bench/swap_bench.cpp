// One swapped run of a child that does nothing: the used heap out to the swap file or to
// expanded memory, the memory given back and taken again, the image read back in.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "launcher/swap_executor.h"
#include "support/scripted_platform.h"
#include "run/main_line.h"
#include "run/reader.h"

namespace {

using namespace octavo;

// used is declared after the reader, so it is destroyed first, while the heap it came from still
// exists.
struct SwappingReader {
    ScriptedPlatform platform;
    std::unique_ptr<Reader> reader;
    HeapBlock used;
    std::string swap_file;

    SwappingReader(size_t used_bytes, bool expanded_memory)
    {
        reader = std::make_unique<Reader>(platform, ProgramArguments{"BOOK", std::nullopt, "BOOK"});
        initialise_services(*reader);
        used = HeapBlock(reader->heap, used_bytes);
        // Writes every byte, so the image that is swapped holds real, varying data; the product is
        // cut to its low eight bits.
        for (size_t i = 0; i < used_bytes; ++i)
            used.data()[i] = static_cast<uint8_t>(i * 31);
        // Without this the optional stays empty and the run goes to the swap file. The file name
        // is passed in both cases.
        if (expanded_memory)
            reader->swap_executor.expanded_memory.emplace(64);
        swap_file = (std::filesystem::temp_directory_path() / ".octavo-bench-swap").string();
    }

    // Prepare, run and release belong together in this order, so each round pays for the whole
    // cycle. A failed preparation throws, so that no unswapped run is timed.
    void one_run()
    {
        Reader& r = *reader;
        if (!swap_prepare(r.swap_executor, r.heap, r.heap.top(), swap_file))
            throw std::runtime_error("swapping could not be prepared");
        swap_exec(r.swap_executor, r.heap, r.platform, "/bin/sh", {"-c", "true"});
        swap_release(r.swap_executor);
    }
};

void swapped_run(benchmark::State& state, bool expanded_memory)
{
    const auto bytes = static_cast<size_t>(state.range(0));
    SwappingReader s(bytes, expanded_memory);
    for (auto _ : state)
        s.one_run();
    // Counted twice because the image goes out and comes back: a 64 KB heap gives 131072 bytes per
    // run.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes * 2));
}

void swapped_run_disk(benchmark::State& state) { swapped_run(state, false); }
void swapped_run_expanded_memory(benchmark::State& state) { swapped_run(state, true); }

BENCHMARK(swapped_run_disk)->Arg(64 << 10)->Arg(256 << 10)->Arg(600 << 10);
BENCHMARK(swapped_run_expanded_memory)->Arg(64 << 10)->Arg(256 << 10)->Arg(600 << 10);

} // namespace
