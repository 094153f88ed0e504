// A headless reader on the scripted platform, with books bound by the writer library
// into a temporary directory.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "pack/binding.h"
#include "pack/book_source.h"
#include "run/main_line.h"
#include "run/reader.h"
#include "support/scripted_platform.h"
#include "support/temp_dir.h"

namespace octavo::testing {

// Stands in for the reader's executable part: long enough for both summed ranges.
constexpr uint32_t fake_reader_size = 1024;

inline std::vector<uint8_t> fake_reader() { return std::vector<uint8_t>(fake_reader_size, 0x90); }

// A chapter of the given lines with readable colours.
inline pack::ChapterSource chapter(std::string title, std::vector<std::string> lines)
{
    pack::ChapterSource c;
    c.record.title = std::move(title);
    c.record.text_fg = 7;
    c.record.text_bg = 1;
    c.record.emphasis_fg = 14;
    c.record.link_fg = 15;
    c.record.link_bg = 4;
    c.record.status_fg = 0;
    c.record.status_bg = 3;
    c.lines = std::move(lines);
    return c;
}

// One headless run: a book file, the scripted platform and a reader on them.
struct HeadlessRun {
    CurrentTempDir dir;
    ScriptedPlatform platform;
    std::string book_path;
    std::unique_ptr<Reader> reader;

    explicit HeadlessRun(const pack::BookSource& book, std::optional<std::string> argument1 = std::nullopt,
                         size_t heap_size = Heap::default_size)
        : HeadlessRun(pack::bind_book(fake_reader(), book), std::move(argument1), heap_size) {}

    explicit HeadlessRun(const std::vector<uint8_t>& program_file, std::optional<std::string> argument1 = std::nullopt,
                         size_t heap_size = Heap::default_size)
    {
        book_path = dir.file("BOOK");
        // Swap files of this run stay in its own directory.
        platform.environment_variables["TMPDIR"] = dir.path().string();
        write_file(book_path, program_file);
        make_reader(std::move(argument1), heap_size);
    }

    void make_reader(std::optional<std::string> argument1 = std::nullopt, size_t heap_size = Heap::default_size)
    {
        reader = std::make_unique<Reader>(platform, ProgramArguments{book_path, std::move(argument1), book_path},
                                          heap_size);
        reader->book_offset = fake_reader_size;
        initialise_services(*reader);
    }

    Reader& r() { return *reader; }
    Screen& screen() { return reader->screen; }
    std::string row(int n) const { return reader->screen.row_text(n); }

    // The whole run as the main line ends it; returns the exit code.
    int run(const std::function<void(Reader&)>& body) { return run_to_end(*reader, body); }
};

} // namespace octavo::testing
