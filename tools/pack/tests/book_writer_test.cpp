// Container layout: prefix, records and offsets of single- and multi-chapter books.
#include <gtest/gtest.h>

#include "pack/book_writer.h"
#include "format/byte_reader.h"
#include "reader_decode.h"
#include "format/definition_records.h"

using namespace octavo;
using namespace octavo::pack;

namespace {

// Builds containers from books made in memory and reads the bytes back through the format's own
// parsers. The offsets in a container count from the start of the program file, so each test
// passes the same pretended position to the writer and takes it off again when it follows an
// offset. The tests go from the prefix to the records and from there to the coded texts, for one
// chapter and for several. The last two cover values forced into the bytes and a text too big to
// be written.
constexpr uint32_t book_offset = 70000;

// The bytes at an absolute position of the program file.
std::span<const uint8_t> at(const std::vector<uint8_t>& container, uint32_t absolute, size_t size)
{
    EXPECT_GE(absolute, book_offset);
    EXPECT_LE(absolute - book_offset + size, container.size());
    return std::span<const uint8_t>(container).subspan(absolute - book_offset, size);
}

// Sets two colours besides the title, so that a test can see that the fields of a record come back
// in their own places.
ChapterSource chapter(std::string title, std::vector<std::string> lines)
{
    ChapterSource c;
    c.record.title = std::move(title);
    c.record.text_fg = 7;
    c.record.status_bg = 3;
    c.lines = std::move(lines);
    return c;
}

TEST(BuildContainer, SingleChapterHasItsRecordRightAfterTheNineBytePrefix)
{
    BookSource book;
    book.chapters.push_back(chapter("Only", {"first line", "", "third"}));
    const auto container = build_container(book, book_offset);

    ByteReader prefix(container);
    // A book of one chapter has no header and no table offset: the prefix is 1 + 4 + 4 bytes and
    // the record follows it.
    EXPECT_EQ(prefix.u8(), 1);
    EXPECT_EQ(prefix.u32(), 0u); // no definitions
    EXPECT_EQ(prefix.u32(), 0u); // no font
    const auto record = ChapterRecord::parse(std::span<const uint8_t>(container).subspan(9, chapter_record_size));
    EXPECT_EQ(record.title, "Only");
    EXPECT_EQ(record.text_fg, 7);
    EXPECT_EQ(record.status_bg, 3);
    // 70000 + 9 + 81: the text starts at 70090.
    EXPECT_EQ(record.text_offset, book_offset + 9 + chapter_record_size);
    // With no definitions and no font, the text runs to the last byte of the container.
    EXPECT_EQ(record.text_offset + record.text_length, book_offset + container.size());
    EXPECT_EQ(decode(at(container, record.text_offset, record.text_length), record.code_table),
              book.chapters[0].lines);
}

TEST(BuildContainer, ManyChaptersHaveHeaderTableDefinitionsAndFontAtTheirOffsets)
{
    BookSource book;
    book.header.title_lines = {"A Book", "", "by Someone"};
    book.header.menu_row = 9;
    book.header.exit_program = "echo bye";
    book.chapters.push_back(chapter("One", {"alpha", "beta"}));
    book.chapters.push_back(chapter("Two", {"gamma |delta|"}));
    book.chapters.push_back(chapter("Three", {}));
    DefinitionsSource defs;
    defs.window_fg = 15;
    defs.window_bg = 1;
    defs.entries.resize(2);
    defs.entries[0].word = "delta";
    defs.entries[0].lines = {"A letter.", "Fourth of them."};
    defs.entries[1].word = "notes";
    defs.entries[1].lines = {" #!NOTES,FILE.TXT"};
    defs.entries[1].definition_width = 40;
    book.definitions = defs;
    book.font = std::vector<uint8_t>(4096, 0x5A);
    const auto container = build_container(book, book_offset);

    ByteReader prefix(container);
    EXPECT_EQ(prefix.u8(), 3);
    const uint32_t definitions_offset = prefix.u32();
    const uint32_t font_offset = prefix.u32();
    // With more than one chapter a third offset follows, that of the chapter table, which makes 13
    // bytes before the header.
    const uint32_t table_offset = prefix.u32();
    EXPECT_EQ(BookHeader::parse(prefix.raw(book_header_size)), book.header);

    for (size_t i = 0; i < 3; ++i) {
        // The table is an array of 81-byte records in chapter order. The third chapter has no
        // lines, so an empty text is decoded here too.
        const auto record = ChapterRecord::parse(at(container, table_offset + i * 81, 81));
        EXPECT_EQ(record.title, book.chapters[i].record.title);
        EXPECT_EQ(decode(at(container, record.text_offset, record.text_length), record.code_table),
                  book.chapters[i].lines);
    }
    // The first text follows the header at once.
    EXPECT_EQ(ChapterRecord::parse(at(container, table_offset, 81)).text_offset, book_offset + 13 + 380);

    // Taking the distance to the font as the block's size also checks that the font follows the
    // definitions directly.
    const auto block = at(container, definitions_offset, font_offset - definitions_offset);
    const auto header = DefinitionsHeader::parse(block.first(definitions_header_size));
    EXPECT_EQ(header.entry_count, 2);
    EXPECT_EQ(header.window_fg, 15);
    EXPECT_EQ(header.window_bg, 1);
    EXPECT_EQ(header.unused, block.size()); // bytes 0..3 hold the block's length
    const std::vector<std::vector<std::string>> texts = {defs.entries[0].lines, defs.entries[1].lines};
    for (size_t k = 0; k < 2; ++k) {
        // The offsets inside the definitions block count from the block's own start, unlike those
        // of the prefix and the chapter records. Each index entry takes 39 bytes.
        const auto entry = DefinitionEntry::parse(block.subspan(header.index_offset + k * 39, 39));
        EXPECT_EQ(entry.word, defs.entries[k].word);
        EXPECT_EQ(entry.definition_lines, texts[k].size());
        EXPECT_EQ(decode(block.subspan(entry.coded_offset, entry.coded_size), header.code_table), texts[k]);
    }
    // A width that is not given comes from the longest line: "Fourth of them." has 15 characters.
    // The second entry sets 40 itself, and that is kept though its line is shorter.
    EXPECT_EQ(DefinitionEntry::parse(block.subspan(header.index_offset, 39)).definition_width, 15);
    EXPECT_EQ(DefinitionEntry::parse(block.subspan(header.index_offset + 39, 39)).definition_width, 40);

    const auto font = at(container, font_offset, 4096);
    EXPECT_TRUE(std::all_of(font.begin(), font.end(), [](uint8_t b) { return b == 0x5A; }));
    EXPECT_EQ(font_offset + 4096, book_offset + container.size());
}

TEST(BuildContainer, OverridesReachTheBytes)
{
    BookSource book;
    auto c = chapter("Damaged", {"text"});
    // A value set on the chapter goes into its record as it stands, even if it contradicts the
    // text; other tests need this to make damaged books.
    c.text_length = 60000;
    c.text_offset = 12;
    c.code_table = CodeTable{'t', 'e', 'x'};
    book.chapters.push_back(c);
    book.chapters.push_back(chapter("Raw", {}));
    // Ready coded bytes take the place of lines, and the record's length is then their number, 2.
    book.chapters[1].coded = std::vector<uint8_t>{0x12, 0x34};
    // The forced count changes only the byte in the prefix. The book still has two records, so the
    // layout with a table is kept.
    book.overrides.chapter_count = 251;
    book.overrides.font_offset = 99;
    const auto container = build_container(book, book_offset);

    ByteReader prefix(container);
    EXPECT_EQ(prefix.u8(), 251);
    EXPECT_EQ(prefix.u32(), 0u);
    EXPECT_EQ(prefix.u32(), 99u);
    const uint32_t table_offset = prefix.u32();
    const auto first = ChapterRecord::parse(at(container, table_offset, 81));
    EXPECT_EQ(first.text_length, 60000);
    EXPECT_EQ(first.text_offset, 12u);
    EXPECT_EQ(first.code_table, (CodeTable{'t', 'e', 'x'}));
    const auto second = ChapterRecord::parse(at(container, table_offset + 81, 81));
    EXPECT_EQ(second.text_length, 2);
    const auto raw = at(container, second.text_offset, 2);
    EXPECT_EQ(std::vector<uint8_t>(raw.begin(), raw.end()), (std::vector<uint8_t>{0x12, 0x34}));
}

TEST(BuildContainer, RefusesWhatTheRecordsCannotHold)
{
    BookSource book;
    book.chapters.push_back(chapter("Huge", {}));
    // The repeated character and the line end take half a byte each: 30000 lines of 11 codes are
    // 330000 codes, or 165000 bytes, more than a chapter record can state.
    book.chapters[0].lines.assign(30000, std::string(10, '\x01')); // 11 codes a line: 165000 bytes
    EXPECT_THROW(build_container(book, book_offset), UnrepresentableBook);
}

} // namespace
