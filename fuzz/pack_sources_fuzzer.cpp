// Fuzzes what octavo-pack reads from outside: the first byte picks the source, the rest is
// its content. A manifest is read from a scratch directory with a chapter, definitions and
// font beside it; a chapter text and a definitions file as octavo-pack decodes them; a font
// file; a DOS book, with a sum that matches, rebound behind a small reader.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_require.h"
#include "pack/binding.h"
#include "pack/book_writer.h"
#include "pack/commands.h"
#include "pack/definitions_file.h"
#include "pack/font_file.h"
#include "pack/manifest.h"
#include "pack/source_text.h"
#include "support/book_fixtures.h"
#include "support/temp_dir.h"

using namespace octavo;
namespace fs = std::filesystem;

namespace {

enum Source : uint8_t { manifest, chapter_text, definitions, font, dos_book, source_count };

// The sources a fuzzed manifest finds beside it, and the stand-in reader: a program of one
// segment with the reader's mark.
struct Scratch {
    testing::TempDir dir;
    Scratch()
    {
        dir.write("one.txt", "A line with a |word| and `emphasis`.\n\tand a tab\n");
        dir.write("defs.txt", "== word\nIts definition.\n");
        dir.write("font.bin", std::string(4096, '\x55'));
        testing::write_file(dir.file("reader"), testing::small_program());
    }
    // Leaves the fixed files only.
    void clear() const
    {
        for (const char* name : {"book.toml", "OLD.EXE", "NEW"}) {
            std::error_code ec;
            fs::remove_all(dir.path() / name, ec);
        }
    }
};

void fuzz_manifest(const Scratch& s, std::string_view content)
{
    // A device or FIFO named as a source would block the builder, which its own type checks
    // refuse; here they would only stop the fuzzer.
    for (const char* blocking : {"/dev", "/proc", "/sys", "/run"})
        if (content.find(blocking) != std::string_view::npos)
            return;
    s.dir.write("book.toml", std::string(content));
    pack::Problems problems;
    const pack::BookSources sources = pack::load_sources(s.dir.path(), problems);
    pack::check_sources(sources, problems);
    if (!problems.empty())
        return;
    // Sources that pass every check bind.
    try {
        const auto container = pack::build_container(sources.book, 1024);
        FUZZ_REQUIRE(!container.empty());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "checked sources do not bind: %s\n", e.what());
        FUZZ_REQUIRE(false && "sources without problems bind");
    }
}

void fuzz_chapter_text(std::string_view content)
{
    pack::Problems problems;
    const auto lines = pack::text_lines(std::string(content), "one.txt", problems);
    for (const std::string& line : lines)
        FUZZ_REQUIRE(line.find('\n') == std::string::npos);
    if (!problems.empty())
        return;
    // What unpack writes back reads as the same lines.
    pack::Problems again;
    FUZZ_REQUIRE(pack::text_lines(pack::utf8_lines(lines), "one.txt", again) == lines);
    FUZZ_REQUIRE(again.empty());
}

void fuzz_definitions(std::string_view content)
{
    pack::Problems problems;
    const auto lines = pack::text_lines(std::string(content), "defs.txt", problems);
    const pack::DefinitionsText text = pack::parse_definitions(lines, "defs.txt", problems);
    FUZZ_REQUIRE(text.heading_lines.size() == text.entries.size());
    for (size_t i = 0; i < text.entries.size(); ++i) {
        FUZZ_REQUIRE(text.heading_lines[i] >= 1 && text.heading_lines[i] <= lines.size());
        FUZZ_REQUIRE(i == 0 || text.heading_lines[i] > text.heading_lines[i - 1]);
    }
}

void fuzz_font(std::span<const uint8_t> file)
{
    std::string error;
    const auto patterns = pack::font_patterns(file, error);
    FUZZ_REQUIRE(patterns ? patterns->size() == pack::font_size : !error.empty());
}

void fuzz_dos_book(const Scratch& s, std::span<const uint8_t> image_and_book)
{
    // A changed sum is refused at once; with a matching one the header and offsets are read.
    std::vector<uint8_t> file(image_and_book.begin(), image_and_book.end());
    file.resize(std::max<size_t>(file.size(), 600), 0);
    testing::write_file(s.dir.file("OLD.EXE"), pack::with_sum(std::move(file)));
    std::ostringstream err;
    const int status = pack::run_rebind(s.dir.file("OLD.EXE"), s.dir.file("NEW"), std::nullopt, s.dir.file("reader"),
                                        false, err);
    FUZZ_REQUIRE(status == 0 || status == 1);
    // Nothing is written unless all is well, and what is written carries the reader.
    FUZZ_REQUIRE(fs::exists(s.dir.file("NEW")) == (status == 0));
    if (status == 0)
        FUZZ_REQUIRE(fs::file_size(s.dir.file("NEW")) > testing::small_program().size() + 4);
    else
        FUZZ_REQUIRE(err.str().starts_with("octavo-pack: "));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const Scratch scratch;
    if (size == 0)
        return 0;
    const std::span<const uint8_t> content(data + 1, size - 1);
    const std::string_view text(reinterpret_cast<const char*>(content.data()), content.size());
    switch (data[0] % source_count) {
    case manifest: fuzz_manifest(scratch, text); break;
    case chapter_text: fuzz_chapter_text(text); break;
    case definitions: fuzz_definitions(text); break;
    case font: fuzz_font(content); break;
    case dos_book: fuzz_dos_book(scratch, content); break;
    }
    scratch.clear();
    return 0;
}
