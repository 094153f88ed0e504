// A DOS book rebound behind the reader opens in the reader with the same chapters.
#include <gtest/gtest.h>

#include <sstream>

#include "pack/book_writer.h"
#include "pack/commands.h"
#include "support/reader_fixture.h"
#include "format/byte_reader.h"
#include "format/elf_image.h"
#include "run/run_sequence.h"

using namespace octavo;
using namespace octavo::testing;

#ifdef OCTAVO_READER_PATH
// Binds three chapters as a DOS book, rebinds it behind the real reader executable and drives the
// result headlessly with scripted keys. Presented frames are sampled for each chapter's first
// line, and these lines and one stored title are then compared with the source.
TEST(ReboundBook, OpensInTheReaderWithTheSameChapters)
{
    pack::BookSource book;
    book.header.title_lines = {"An old book", "", ""};
    for (int i = 1; i <= 3; ++i)
        book.chapters.push_back(chapter("Part " + std::to_string(i), {"Text of part " + std::to_string(i), "more"}));

    TempDir sources;
    write_file(sources.file("OLD.EXE"), dos_book(book, 25748));
    std::ostringstream err;
    ASSERT_EQ(pack::run_rebind(sources.file("OLD.EXE"), sources.file("NEW"), std::nullopt, OCTAVO_READER_PATH,
                               false, err),
              0)
        << err.str();
    const std::vector<uint8_t> rebound = read_file(sources.file("NEW"));
    const auto offset = elf_image_length(rebound);
    ASSERT_TRUE(offset.has_value());

    HeadlessRun run(rebound);
    // The fixture set this to 1024, the size of its fake reader; here a real ELF image precedes
    // the book, so its length must replace that before the run.
    run.r().book_offset = static_cast<uint32_t>(*offset);
    // The menu, then each chapter in turn; the viewer shows each one's first line.
    std::vector<std::string> first_lines;
    for (int i = 1; i <= 3; ++i) {
        run.platform.key(key::enter).key(key::esc).key(key::down);
    }
    run.platform.key(key::esc);
    run.platform.on_present = [&](const VideoMemory&) {
        const std::string row = run.platform.presented_row(1);
        // A chapter may be presented more than once, so a row equal to the last one kept is
        // dropped.
        if (row.rfind("Text of part ", 0) == 0 && (first_lines.empty() || first_lines.back() != row))
            first_lines.push_back(row);
    };
    EXPECT_EQ(run.run(run_sequence), 0);
    ASSERT_EQ(first_lines.size(), 3u);
    // The prefix's 13 characters and one digit make 14; substr cuts off the rest of the row.
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(first_lines[static_cast<size_t>(i - 1)].substr(0, 14), "Text of part " + std::to_string(i));
    EXPECT_EQ(run.r().book.chapter_record(2).title, "Part 2");
}
#endif
