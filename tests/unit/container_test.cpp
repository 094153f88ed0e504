// Reading the container and opening chapters, on books bound by the writer library.
#include <gtest/gtest.h>

#include <algorithm>

#include "pack/book_writer.h"
#include "support/reader_fixture.h"
#include "book/book.h"
#include "run/self_verification.h"

using namespace octavo;
using namespace octavo::testing;

namespace {

// Most tests here start from this book and change one field of the copy they get. The second
// chapter's status colours 14 and 2 differ from the book's help colours 11 and 5, so a test can
// tell which pair ended up in the header.
pack::BookSource two_chapters()
{
    pack::BookSource b;
    b.header.title_lines = {"The Title", "", "by Someone"};
    b.header.help_fg = 11;
    b.header.help_bg = 5;
    b.header.startup_program = "echo start";
    b.chapters.push_back(chapter("First", {"one", "two"}));
    b.chapters.push_back(chapter("Second", {"three"}));
    b.chapters[1].record.print_enabled = 1;
    b.chapters[1].record.status_fg = 14;
    b.chapters[1].record.status_bg = 2;
    return b;
}

// Reads the container inside a guarded run; returns the run-time error code, 0 for none.
int read_only(HeadlessRun& run)
{
    try {
        read_container(run.r().book, run.r().heap, run.r().args.program_file, run.r().book_offset);
        // Zero is free to mean success here because the codes the tests expect for failures are 11
        // and 100. Only RunTimeError is turned into a number; any other exception passes on to the
        // test itself.
        return 0;
    } catch (const RunTimeError& e) {
        return e.code;
    }
}

} // namespace

// With one chapter, read_container alone leaves the record current and the coded text loaded.
// There is no open_chapter call, and no table is kept to look chapters up in.
TEST(Container, SingleChapterLayout)
{
    pack::BookSource b;
    b.chapters.push_back(chapter("Only", {"alpha", "beta"}));
    b.chapters[0].record.status_fg = 9;
    b.chapters[0].record.status_bg = 6;
    HeadlessRun run(b);
    ASSERT_EQ(read_only(run), 0);
    const Book& book = run.r().book;
    EXPECT_EQ(book.chapter_count(), 1);
    EXPECT_EQ(book.current_record.title, "Only");
    EXPECT_EQ(book.header.title_lines[0], "");
    EXPECT_EQ(book.header.startup_program, "");
    EXPECT_EQ(book.header.help_fg, 9); // the chapter's status colours
    EXPECT_EQ(book.header.help_bg, 6);
    EXPECT_GT(book.coded_length, 0);
    EXPECT_FALSE(book.chapter_table);
}

// The same book is read twice, once by file name and once through a descriptor that has already
// been used, and the results must agree. The reader therefore has to find its own position in the
// file and cannot count on starting at byte 0.
TEST(Container, ReadThroughTheDescriptorTheSelfVerificationUsed)
{
    pack::BookSource one;
    one.chapters.push_back(chapter("Only", {"alpha", "beta"}));
    for (const pack::BookSource& b : {one, two_chapters()}) {
        HeadlessRun by_name(b);
        ASSERT_EQ(read_only(by_name), 0);
        HeadlessRun run(b);
        Reader& r = run.r();
        BinaryFile program = BinaryFile::open_for_reading(r.args.program_file);
        ASSERT_TRUE(program_file_passes(r.heap, program)); // which leaves it near the end
        // The move hands the descriptor over to the book, so program must not be used after this
        // line.
        read_container(r.book, r.heap, std::move(program), r.book_offset);
        const Book& expected = by_name.r().book;
        EXPECT_EQ(r.book.chapter_count(), expected.chapter_count());
        EXPECT_EQ(r.book.header.title_lines, expected.header.title_lines);
        EXPECT_EQ(r.book.record_of_chapter(1).title, expected.record_of_chapter(1).title);
        ASSERT_EQ(r.book.coded_length, expected.coded_length);
        // Only the one-chapter book has text loaded at this point; for the two-chapter book both
        // pointers are still empty and there is nothing to compare. The lengths are asserted equal
        // first because the comparison reads coded_length bytes from both blocks.
        if (expected.coded_text) {
            EXPECT_TRUE(std::equal(expected.coded_text.data(), expected.coded_text.data() + expected.coded_length,
                                   r.book.coded_text.data()));
        }
        EXPECT_TRUE(r.book.file.is_open()); // the book keeps the descriptor for its chapters
    }
}

// The last argument of open_chapter decides the help colours: false keeps the header's 11 and 5,
// true replaces them with the chapter's 14 and 2. The false case has to come first, since the true
// case overwrites the header values it checks.
TEST(Container, MultiChapterHeaderTableAndOpening)
{
    HeadlessRun run(two_chapters());
    ASSERT_EQ(read_only(run), 0);
    Book& book = run.r().book;
    EXPECT_EQ(book.chapter_count(), 2);
    EXPECT_EQ(book.header.title_lines[2], "by Someone");
    EXPECT_EQ(book.header.startup_program, "echo start");
    EXPECT_EQ(book.chapter_record(2).title, "Second");
    EXPECT_FALSE(book.coded_text); // nothing is opened yet

    open_chapter(run.r().book, run.r().heap, 2, false);
    EXPECT_EQ(book.current_chapter, 2);
    EXPECT_TRUE(book.settings.print_enabled);
    EXPECT_EQ(book.settings.status_fg, 14);
    EXPECT_EQ(book.header.help_fg, 11); // kept from the menu
    // The record and the coded text of the first opening are both given up before the same chapter
    // is opened again.
    release_current_record(run.r().book);
    book.coded_text.reset();

    open_chapter(run.r().book, run.r().heap, 2, true);
    EXPECT_EQ(book.header.help_fg, 14); // a chapter opened directly shows its status colours
    EXPECT_EQ(book.header.help_bg, 2);
}

TEST(Container, OffsetsInAnyOrderAndShortText)
{
    pack::BookSource b = two_chapters();
    // Where the texts lie is known only once the book is bound, so an unchanged copy is bound and
    // read first to learn the offsets.
    HeadlessRun reference(b);
    ASSERT_EQ(read_only(reference), 0);
    const uint32_t first_text = reference.r().book.chapter_record(1).text_offset;
    const uint32_t second_text = reference.r().book.chapter_record(2).text_offset;

    // Both chapters point at the second one's text; the first one's text runs past the end.
    b.chapters[0].text_offset = second_text;
    // The value is 40000, which stays below the 50000 bytes the text buffer takes. It is thus the
    // end of the file that cuts the read short, not the buffer limit tested further down.
    b.chapters[1].text_length = 60000 - 20000; // far beyond the end of the file
    HeadlessRun run(b);
    ASSERT_EQ(read_only(run), 0);
    open_chapter(run.r().book, run.r().heap, 1, false);
    EXPECT_EQ(run.r().book.settings.text_offset, second_text);
    EXPECT_NE(first_text, second_text);
    run.r().book.coded_text.reset();
    release_current_record(run.r().book);
    open_chapter(run.r().book, run.r().heap, 2, false);
    const uint64_t file_size = read_file(run.book_path).size();
    // Offsets count from the start of the whole file, reader included, so what remains after
    // second_text is the file size less that offset.
    EXPECT_EQ(run.r().book.coded_length, file_size - second_text); // read up to the end
}

TEST(Container, TextLengthZeroAndBeyondTheBuffer)
{
    pack::BookSource b = two_chapters();
    b.chapters[0].text_length = 0;
    b.chapters[1].coded = std::vector<uint8_t>(60000, 0x0D); // 60000 coded bytes: "a" lines
    b.chapters[1].text_length = 60000;
    HeadlessRun run(b);
    ASSERT_EQ(read_only(run), 0);
    open_chapter(run.r().book, run.r().heap, 1, false);
    // A length of zero opens as a chapter without text and is not an error.
    EXPECT_EQ(run.r().book.coded_length, 0);
    run.r().book.coded_text.reset();
    release_current_record(run.r().book);
    open_chapter(run.r().book, run.r().heap, 2, false);
    EXPECT_EQ(run.r().book.coded_length, 50000); // only what fits the buffer
}

TEST(Container, CountsTheFormatCannotHoldAreRefused)
{
    for (int count : {0, 251, 255}) {
        pack::BookSource b = two_chapters();
        // The override changes only the stored count while the book still holds two sound
        // chapters, so nothing else can cause the error. The count is a single byte, which makes
        // 255 the largest value that can be written.
        b.overrides.chapter_count = static_cast<uint8_t>(count);
        HeadlessRun run(b);
        EXPECT_EQ(read_only(run), 11) << count; // "Invalid format"
    }
}

TEST(Container, ShortRecordsAreDiskReadErrors)
{
    const auto whole = pack::bind_book(fake_reader(), two_chapters());
    for (size_t cut : {size_t{5}, size_t{13 + 100}}) {
        // The cut is counted from the end of the fake reader, so 5 and 113 bytes of the container
        // are left. Both must end in the same error code, wherever the reading stops.
        std::vector<uint8_t> file(whole.begin(), whole.begin() + fake_reader_size + static_cast<long>(cut));
        HeadlessRun run(file);
        EXPECT_EQ(read_only(run), 100) << cut;
    }
    pack::BookSource b = two_chapters();
    // This is 16 below the 32-bit limit, so adding 16 or more to it in 32 bits would wrap round to
    // a small offset.
    b.overrides.chapter_table_offset = 0xFFFFFFF0u; // the table lies past the end
    HeadlessRun run(b);
    EXPECT_EQ(read_only(run), 100);
}

TEST(Container, ChaptersReleaseTheirMemory)
{
    HeadlessRun run(two_chapters());
    ASSERT_EQ(read_only(run), 0);
    // The baseline is taken after the container is read, so blocks the book keeps for itself are
    // already counted and only the chapter's own must come back.
    const size_t before = run.r().heap.bytes_in_use();
    open_chapter(run.r().book, run.r().heap, 1, false);
    run.r().book.coded_text.reset();
    release_current_record(run.r().book);
    EXPECT_EQ(run.r().heap.bytes_in_use(), before);
}

// A chapter decoded where a longer one lay keeps none of its lines: its table starts empty.
TEST(Container, AShorterChapterAfterALongerOneSeesNoneOfItsLines)
{
    pack::BookSource b;
    b.header.title_lines = {"Lengths", "", ""};
    std::vector<std::string> long_text;
    for (int i = 1; i <= 700; ++i)
        long_text.push_back("line " + std::to_string(i) + " of the long chapter");
    b.chapters.push_back(chapter("Long", long_text));
    b.chapters.push_back(chapter("Short", {"only", "three", "lines"}));
    HeadlessRun run(b);
    ASSERT_EQ(read_only(run), 0);
    Reader& r = run.r();

    open_chapter(r.book, r.heap, 1, false);
    decode_chapter(r.book, r.heap, r.line_table);
    ASSERT_EQ(r.line_table.line_count, 700);
    // Kept only to compare addresses after the block is released; it must not be read through.
    const uint8_t* long_table = r.line_table.block.data();
    // The table and the record go back before the second opening, which lets the heap hand out the
    // same memory again.
    r.line_table.block.reset();
    release_current_record(r.book);

    open_chapter(r.book, r.heap, 2, false);
    decode_chapter(r.book, r.heap, r.line_table);
    ASSERT_EQ(r.line_table.block.data(), long_table); // the same memory, so stale lines would show
    EXPECT_EQ(r.line_table.line_count, 3);
    EXPECT_EQ(r.line_table.line(3), "lines");
    // Lines are numbered from 1, so the three real ones are 1 to 3 and the check runs from 4 to
    // the last slot of the table.
    for (int n = 4; n <= max_chapter_lines; ++n)
        ASSERT_EQ(r.line_table.line(n), "") << n;
    const auto slots = r.line_table.block.bytes();
    EXPECT_TRUE(std::all_of(slots.begin() + 3 * line_slot_size, slots.end(), [](uint8_t c) { return c == 0; }));
}
