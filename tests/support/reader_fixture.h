// A headless reader on the scripted platform, with books bound by the writer library
// into a temporary directory.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "format/byte_reader.h"
#include "pack/binding.h"
#include "pack/book_writer.h"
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
                                               size_t heap_size = Heap::default_size)
{
    auto reader =
        std::make_unique<Reader>(platform, ProgramArguments{book_path, std::move(argument1), book_path}, heap_size);
    reader->book_offset = fake_reader_size;
    initialise_services(*reader);
    return reader;
}

// A DOS program file of our own making: an MZ header giving the image length, the image,
// then the container with offsets counted for that image and the sum.
inline std::vector<uint8_t> dos_book(const pack::BookSource& book, uint32_t image_length)
{
    std::vector<uint8_t> image(image_length, 0x90);
    ByteWriter header;
    header.raw(std::vector<uint8_t>{'M', 'Z'});
    header.u16(static_cast<uint16_t>(image_length % 512));
    header.u16(static_cast<uint16_t>((image_length + 511) / 512));
    std::copy(header.bytes().begin(), header.bytes().end(), image.begin());
    return pack::bind_container(image, pack::build_container(book, image_length));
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
        reader = headless_reader(platform, book_path, std::move(argument1), heap_size);
    }

    Reader& r() { return *reader; }
    Screen& screen() { return reader->screen; }
    std::string row(int n) const { return reader->screen.row_text(n); }

    // The whole run as the main line ends it; returns the exit code.
    int run(const std::function<void(Reader&)>& body) { return run_to_end(*reader, body); }
};

} // namespace octavo::testing
