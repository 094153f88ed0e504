// The largest book the format holds (250 chapters of 790 lines, 1500 definitions, a font):
// opening it, opening and leaving a chapter at the end of the menu, paging through a whole
// chapter, an H command that looks a word up among 1500, and the search of the whole book.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "pack/binding.h"
#include "support/scripted_platform.h"
#include "screen/screen.h"
#include "book/book.h"
#include "book/book_search.h"
#include "book/line_table.h"
#include "run/main_line.h"
#include "run/reader.h"
#include "run/show_chapter.h"
#include "format/definition_records.h"
#include "viewer/hypertext.h"
#include "viewer/viewer.h"

namespace {

using namespace octavo;

constexpr uint32_t reader_size = 1024;

std::vector<std::string> lines_of(int chapter)
{
    std::vector<std::string> lines;
    lines.push_back("|word" + std::to_string(chapter) + "| opens the chapter");
    for (int n = 2; n <= max_chapter_lines; ++n)
        lines.push_back("Chapter " + std::to_string(chapter) + ", line " + std::to_string(n) + " of the big book.");
    return lines;
}

// A file that goes when the benchmarks end.
struct TemporaryFile {
    std::string path;
    ~TemporaryFile() { std::filesystem::remove(path); }
};

// The bound book in a file of its own, made once.
const std::string& big_book_path()
{
    static const TemporaryFile file{[] {
        pack::BookSource b;
        b.header.title_lines = {"The Big Book", "", ""};
        for (int c = 1; c <= max_chapters; ++c) {
            pack::ChapterSource ch;
            ch.record.title = "Chapter " + std::to_string(c);
            ch.record.text_fg = 7;
            ch.record.text_bg = 1;
            ch.lines = lines_of(c);
            b.chapters.push_back(ch);
        }
        pack::DefinitionsSource d;
        for (int k = 1; k <= max_definitions; ++k) {
            pack::DefinitionSource e;
            e.word = "word" + std::to_string(k);
            e.lines = {"Definition " + std::to_string(k)};
            d.entries.push_back(e);
        }
        b.definitions = d;
        b.font = std::vector<uint8_t>(4096, 0x3C);
        const auto file = pack::bind_book(std::vector<uint8_t>(reader_size, 0x90), b);
        const std::string p = (std::filesystem::temp_directory_path() / "octavo-big-book").string();
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(file.data()),
                                                 static_cast<std::streamsize>(file.size()));
        return p;
    }()};
    return file.path;
}

struct OpenBook {
    ScriptedPlatform platform;
    std::unique_ptr<Reader> reader;

    OpenBook()
    {
        reader = std::make_unique<Reader>(platform, ProgramArguments{"BIG", std::nullopt, big_book_path()});
        reader->book_offset = reader_size;
        initialise_services(*reader);
        reader->positions.block = HeapBlock(reader->heap, 500);
        read_container(reader->book, reader->heap, reader->args.program_file, reader->book_offset);
    }
};

void open_big_book(benchmark::State& state)
{
    big_book_path();
    for (auto _ : state) {
        OpenBook book;
        benchmark::DoNotOptimize(book.reader->book.chapter_count());
    }
}
BENCHMARK(open_big_book)->Unit(benchmark::kMicrosecond);

// Chapter 250 opened, decoded, shown, its last screen, left: what Enter, End, Q cost.
void open_last_chapter_to_its_end(benchmark::State& state)
{
    OpenBook book;
    Reader& r = *book.reader;
    for (auto _ : state) {
        book.platform.key(key::end).key('q');
        open_chapter(r.book, r.heap, max_chapters, false);
        show_chapter(r);
        release_current_record(r.book);
    }
}
BENCHMARK(open_last_chapter_to_its_end)->Unit(benchmark::kMicrosecond);

// PgDn from the first screen to the last of a 790-line chapter: 33 full redraws.
void page_through_a_chapter(benchmark::State& state)
{
    OpenBook book;
    Reader& r = *book.reader;
    for (auto _ : state) {
        for (int i = 0; i < 33; ++i)
            book.platform.key(key::pg_down);
        book.platform.key('q');
        open_chapter(r.book, r.heap, 1, false);
        show_chapter(r);
        release_current_record(r.book);
    }
}
BENCHMARK(page_through_a_chapter)->Unit(benchmark::kMicrosecond);

// H with one word on the screen: the index of 1500 read, the word found, its window shown.
void hypertext_among_1500(benchmark::State& state)
{
    OpenBook book;
    Reader& r = *book.reader;
    ViewerState viewer;
    viewer.screen_words[0].word = "word1500";
    viewer.screen_word_count = 1;
    for (auto _ : state) {
        book.platform.key(' ');
        show_hypertext(r.viewer_context(), viewer);
    }
}
BENCHMARK(hypertext_among_1500)->Unit(benchmark::kMicrosecond);

// Find in book over all 250 chapters: a text on one line only ("word250"), one that every
// line could hold by its letters but none does ("line 791", the slowest kind), and one on
// every line (the list is full after 1000 lines and the search stops).
void find_in_the_whole_book(benchmark::State& state, const char* text)
{
    OpenBook book;
    Reader& r = *book.reader;
    size_t found = 0;
    for (auto _ : state) {
        BookHits hits(r.heap, 1000);
        find_in_book_text(r.book, r.heap, text, hits);
        found = hits.count();
        benchmark::DoNotOptimize(found);
    }
    state.counters["lines_found"] = static_cast<double>(found);
}
BENCHMARK_CAPTURE(find_in_the_whole_book, one_line, "word250")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(find_in_the_whole_book, nowhere, "line 791")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(find_in_the_whole_book, every_line, "big book")->Unit(benchmark::kMillisecond);

} // namespace
