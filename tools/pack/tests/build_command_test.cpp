// octavo-pack build: a bound book from sources, and nothing at all on an error.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sstream>

#include "pack/binding.h"
#include "pack/commands.h"
#include "pack/reader_file.h"
#include "pack/source_text.h"
#include "format/byte_reader.h"
#include "format/book_records.h"
#include "format/decoder.h"
#include "format/elf_image.h"
#include "support/book_fixtures.h"
#include "support/temp_dir.h"

using namespace octavo;
using namespace octavo::pack;
using octavo::testing::TempDir;

namespace {

// Runs run_build in process on small source trees in a scratch directory, then inspects the file
// it leaves and the text it writes to its error stream. The successful case follows the finished
// file by its own offsets: the end of the ELF image leads to the prefix, the prefix to the chapter
// table, and the table to the coded text. The failing cases check the return value, the messages
// and what remains on disk. The tests all start from write_sources, and some then overwrite one of
// its files, so a change there can move their expectations.
const std::string reader = "/proc/self/exe"; // it carries the reader's mark (stand_in_reader.cpp)

std::vector<uint8_t> bytes_of(const std::string& path)
{
    return octavo::testing::read_file(path);
}

void write_sources(const TempDir& dir)
{
    dir.write("src/book.toml", "[book]\ntitle_lines = [\"T\"]\n[[chapter]]\ntitle = \"A\"\nfile = \"a.txt\"\n"
                               "[[chapter]]\ntitle = \"B\"\nfile = \"b.txt\"\n");
    // The three bytes before the line end are UTF-8 for U+263A. The book holds that character as
    // the single byte 0x01, which is what the read-back test looks for.
    dir.write("src/a.txt", "first\nsecond \xE2\x98\xBA\n");
    dir.write("src/b.txt", "third\n");
}

TEST(BuildCommand, WritesAnExecutableBookThatReadsBack)
{
    TempDir dir;
    write_sources(dir);
    std::ostringstream err;
    ASSERT_EQ(run_build(dir.file("src"), dir.file("book"), reader, err), 0) << err.str();
    EXPECT_EQ(err.str(), "");
    const auto perms = std::filesystem::status(dir.file("book")).permissions();
    EXPECT_NE(perms & std::filesystem::perms::owner_exec, std::filesystem::perms::none);

    const auto file = bytes_of(dir.file("book"));
    EXPECT_EQ(program_file_sum(file), stored_sum(file));
    const auto offset = elf_image_length(file);
    ASSERT_TRUE(offset);
    std::string error;
    const auto image = loadable_image(bytes_of(reader), error);
    ASSERT_TRUE(image) << error;
    // The book starts with the trimmed reader, not with the whole file on disk, so the comparison
    // is with loadable_image of the reader. The sizes must agree first, or std::equal could run
    // past the end of the book.
    ASSERT_EQ(*offset, image->size());
    EXPECT_TRUE(std::equal(image->begin(), image->end(), file.begin()));
    // The reads move through the prefix in order: one byte, then three 32-bit numbers, 1 + 3 * 4 =
    // 13 bytes. The two results thrown away are needed to reach the third number, the place of the
    // chapter table.
    ByteReader prefix(std::span<const uint8_t>(file).subspan(*offset));
    EXPECT_EQ(prefix.u8(), 2);
    prefix.u32();
    prefix.u32();
    const uint32_t table = prefix.u32();
    // Both the table's place and the record's text_offset count from the start of the file, not
    // from the end of the ELF image, so the subspans are taken from the whole file.
    const auto record = ChapterRecord::parse(std::span<const uint8_t>(file).subspan(table, 81));
    std::vector<uint8_t> area(line_table_size);
    LineArea lines(area);
    ASSERT_EQ(decode_lines(lines, std::span<const uint8_t>(file).subspan(record.text_offset, record.text_length),
                           record.code_table),
              2);
    EXPECT_EQ(lines.line(2), "second \x01");
}

// The build checks each chapter as it reads it: a line that its tabs make too long says so.
TEST(BuildCommand, TellsTheLengthOfALineWithTabsAsTheBookCountsIt)
{
    TempDir dir;
    write_sources(dir);
    // Ten tabs at 8 columns each make 80, and "zz" brings the first line to 82, though it holds
    // only 12 characters. The second line reaches 82 without a tab, so its message leaves the tabs
    // out. Both are reported in one run.
    dir.write("src/b.txt", std::string(10, '\t') + "zz\n" + std::string(82, 'x') + "\n");
    std::ostringstream err;
    EXPECT_EQ(run_build(dir.file("src"), dir.file("book"), reader, err), 1);
    const std::string file = dir.file("src") + "/b.txt";
    EXPECT_EQ(err.str(), "octavo-pack: " + file + ":1: the line is 82 characters long with its tabs expanded (at most 81)\n"
                         "octavo-pack: " + file + ":2: the line is 82 characters long (at most 81)\n");
}

TEST(BuildCommand, LeavesNoFileBehindOnAnyError)
{
    struct Case {
        const char* what;
        std::string file, content, reader_path;
    };
    for (const auto& c : {Case{"bad text", "src/b.txt", std::string(82, 'x') + "\n", reader},
                          Case{"bad manifest", "src/book.toml", "[book\n", reader},
                          Case{"reader not a program", "src/b.txt", "fine\n", "/dev/null"}}) {
        TempDir scratch;
        write_sources(scratch);
        // This replaces a file that write_sources made. In the /dev/null case the new text is
        // valid, so only the reader can cause the failure.
        scratch.write(c.file, c.content);
        // A book that already stands at the output path must keep its bytes when the build fails,
        // so each case runs once with a new name and once with this one.
        scratch.write("old-book", "previous");
        std::ostringstream err;
        EXPECT_EQ(run_build(scratch.file("src"), scratch.file("new-book"), c.reader_path, err), 1) << c.what;
        EXPECT_EQ(run_build(scratch.file("src"), scratch.file("old-book"), c.reader_path, err), 1) << c.what;
        EXPECT_FALSE(std::filesystem::exists(scratch.file("new-book"))) << c.what;
        EXPECT_EQ(bytes_of(scratch.file("old-book")), (std::vector<uint8_t>{'p', 'r', 'e', 'v', 'i', 'o', 'u', 's'})) << c.what;
        size_t entries = 0;
        // The iterator does not descend into src, so src counts once whatever it holds.
        for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(scratch.path()))
            ++entries;
        EXPECT_EQ(entries, 2u) << c.what; // src and old-book: no temporary file left
        EXPECT_TRUE(err.str().starts_with("octavo-pack: ")) << err.str();
    }
}

// The reader carries its mark in its read-only data: build, preview and rebind take no
// other program for it, however complete an ELF program it is, octavo-pack among them.
TEST(BuildCommand, BindsOnlyToAProgramWithTheReadersMark)
{
    TempDir dir;
    write_sources(dir);
    octavo::testing::write_file(dir.file("reader"), octavo::testing::small_program());
    // With false the program comes without the mark. It is otherwise the same fixture as the
    // reader above, so the mark alone decides between refusal and success.
    octavo::testing::write_file(dir.file("other"), octavo::testing::small_program(false));
    BookSource old;
    old.chapters.push_back(octavo::testing::chapter("Old", {"From DOS."}));
    octavo::testing::write_file(dir.file("OLD.EXE"), octavo::testing::dos_book(old, 3000));
    struct Command {
        const char* name;
        std::function<int(const std::string& reader, std::ostream& err)> run;
        // Empty for a command that leaves no file of its own to look at.
        std::string output;
    };
    const Command commands[] = {
        {"build",
         [&](const std::string& r, std::ostream& err) {
             return run_build(dir.file("src"), dir.file("book"), r, err);
         },
         dir.file("book")},
        {"preview",
         [&](const std::string& r, std::ostream& err) {
             return run_preview(dir.file("src"), std::nullopt, r, {}, err);
         },
         ""},
        {"rebind",
         [&](const std::string& r, std::ostream& err) {
             return run_rebind(dir.file("OLD.EXE"), dir.file("new"), std::nullopt, r, false, err);
         },
         dir.file("new")},
    };
    for (const auto& c : commands) {
        // The refusals come before the run with the good reader: that run creates c.output, and
        // the check that no output exists would fail after it.
        for (const std::string& other : {dir.file("other"), std::string(OCTAVO_PACK_PATH)}) {
            std::ostringstream err;
            EXPECT_EQ(c.run(other, err), 1) << c.name << " " << other;
            EXPECT_EQ(err.str(), "octavo-pack: " + other + ": not the reader program: an ELF program without the "
                                                           "Octavo reader's mark\n")
                << c.name;
            EXPECT_TRUE(c.output.empty() || !std::filesystem::exists(c.output)) << c.name;
        }
        if (c.output.empty())
            continue; // a preview would open the book here
        std::ostringstream err;
        EXPECT_EQ(c.run(dir.file("reader"), err), 0) << c.name << ": " << err.str();
        std::string error;
        // The mark is looked for in the image cut out of the finished file, which shows that it
        // survives the trimming of the reader.
        const auto image = loadable_image(bytes_of(c.output), error);
        ASSERT_TRUE(image) << error;
        EXPECT_TRUE(carries_reader_mark(*image)) << c.name;
    }
}

} // namespace
