// A headless reader on the scripted platform, with books bound by the writer library
// into a temporary directory.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pack/binding.h"
#include "pack/book_source.h"
#include "run/main_line.h"
#include "run/reader.h"
#include "support/book_fixtures.h"
#include "support/scripted_platform.h"
#include "support/temp_dir.h"

namespace octavo::testing {

// A reader on `platform` for the book bound at `book_path`, its services initialised as
// the main line does it.
inline std::unique_ptr<Reader> headless_reader(Platform& platform, const std::string& book_path,
                                               std::optional<std::string> argument1 = std::nullopt,
                                               const MemorySettings& memory = {})
{
    auto reader =
        std::make_unique<Reader>(platform, ProgramArguments{book_path, std::move(argument1), book_path}, memory);
    reader->book_offset = fake_reader_size;
    initialise_services(*reader);
    return reader;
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
        reader = headless_reader(platform, book_path, std::move(argument1), MemorySettings{heap_size});
    }

    Reader& r() { return *reader; }
    Screen& screen() { return reader->screen; }
    std::string row(int n) const { return reader->screen.row_text(n); }

    // The whole run as the main line ends it; returns the exit code.
    int run(const std::function<void(Reader&)>& body) { return run_to_end(*reader, body); }
};

} // namespace octavo::testing
