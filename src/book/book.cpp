// Reading the container at start and opening one chapter at a time.
#include "book/book.h"

#include <algorithm>
#include <climits>

#include "base/run_time_error.h"
#include "format/byte_reader.h"

namespace octavo {

namespace {

// A count the format cannot hold: refused before anything is read past the prefix.
constexpr int invalid_format = 11;

// Loads the container from the program file into a Book and takes a chapter from its coded text to
// a table of lines. Reading starts with the prefix, whose chapter count decides between a table
// with a header and a single record with its text. A chapter is then opened, decoded in one or two
// steps, and released or set aside while another is shown. The buffers are HeapBlocks from the
// caller's heap, and records are parsed out of them into plain structures.
void read_record(BinaryFile& file, std::span<uint8_t> into) { file.read_exact(into); }

void copy_settings(Book& book, const ChapterRecord& c)
{
    ChapterSettings& s = book.settings;
    s.print_enabled = c.print_enabled != 0;
    s.positions_enabled = c.positions_enabled != 0;
    s.text_offset = c.text_offset;
    s.text_length = c.text_length;
    s.text_fg = c.text_fg;
    s.text_bg = c.text_bg;
    s.emphasis_fg = c.emphasis_fg;
    s.link_fg = c.link_fg;
    s.link_bg = c.link_bg;
    s.status_fg = c.status_fg;
    s.status_bg = c.status_bg;
}

} // namespace

ChapterRecord Book::chapter_record(int n) const
{
    // n must lie in 1..chapter_count: the table has room for more records, but those past the
    // count stay zero. Chapter 3 starts at byte 2 * 81 = 162.
    const size_t at = static_cast<size_t>(n - 1) * chapter_record_size;
    return ChapterRecord::parse(chapter_table.bytes().subspan(at, chapter_record_size));
}

namespace {

void start_container(Book& book, Heap& heap)
{
    book.header_block = HeapBlock(heap, book_header_size);
    // The zero-filled block is parsed at once, so a one-chapter book, which stores no header,
    // still has a defined one.
    book.header = BookHeader::parse(book.header_block.bytes());
}

void read_open_container(Book& book, Heap& heap, uint32_t book_offset);

} // namespace

void read_container(Book& book, Heap& heap, const std::string& program_file, uint32_t book_offset)
{
    start_container(book, heap);
    book.file = BinaryFile::open_for_reading(program_file);
    read_open_container(book, heap, book_offset);
}

void read_container(Book& book, Heap& heap, BinaryFile program_file, uint32_t book_offset)
{
    start_container(book, heap);
    book.file = std::move(program_file);
    read_open_container(book, heap, book_offset);
}

namespace {

void read_open_container(Book& book, Heap& heap, uint32_t book_offset)
{
    book.file.seek(book_offset);

    uint8_t prefix[container_prefix_size];
    read_record(book.file, prefix);
    book.prefix = ContainerPrefix::parse(prefix);
    // This must come before the table is read: the count sets how many bytes go into a block sized
    // for max_chapters records.
    if (book.prefix.chapter_count == 0 || book.prefix.chapter_count > max_chapters)
        raise_run_time_error(invalid_format);

    if (book.prefix.chapter_count >= 2) {
        book.chapter_table = HeapBlock(heap, max_chapters * chapter_record_size);
        // The table offset and the header directly follow the prefix and are read in sequence;
        // only then may the file position move to the table.
        uint8_t table_offset[table_offset_size];
        read_record(book.file, table_offset);
        book.prefix.chapter_table_offset = ByteReader(table_offset).u32();
        read_record(book.file, book.header_block.bytes());
        book.header = BookHeader::parse(book.header_block.bytes());
        book.file.seek(book.prefix.chapter_table_offset);
        read_record(book.file, book.chapter_table.bytes().first(book.prefix.chapter_count * chapter_record_size));
        return;
    }

    book.current_record_block = HeapBlock(heap, chapter_record_size);
    read_record(book.file, book.current_record_block.bytes());
    book.current_record = ChapterRecord::parse(book.current_record_block.bytes());
    copy_settings(book, book.current_record);
    // With no header to supply help colours, the chapter's status colours serve.
    book.header.help_fg = book.current_record.status_fg;
    book.header.help_bg = book.current_record.status_bg;
    load_chapter_text(book, heap);
}

} // namespace

void open_chapter(Book& book, Heap& heap, int n, bool overwrite_help_colours)
{
    book.current_record_block = HeapBlock(heap, chapter_record_size);
    const auto record = book.chapter_table.bytes().subspan(static_cast<size_t>(n - 1) * chapter_record_size,
                                                           chapter_record_size);
    std::copy(record.begin(), record.end(), book.current_record_block.data());
    book.current_record = ChapterRecord::parse(book.current_record_block.bytes());
    book.current_chapter = static_cast<uint8_t>(n);
    copy_settings(book, book.current_record);
    if (overwrite_help_colours) {
        book.header.help_fg = book.settings.status_fg;
        book.header.help_bg = book.settings.status_bg;
    }
    load_chapter_text(book, heap);
}

void load_chapter_text(Book& book, Heap& heap)
{
    // The new buffer is allocated before the assignment releases an old one, so a buffer still
    // held here makes the heap find room for both.
    book.coded_text = HeapBlock(heap, max_text_length);
    book.file.seek(book.settings.text_offset);
    // A length beyond the buffer is not valid: only what fits is read.
    const size_t wanted = std::min<size_t>(book.settings.text_length, max_text_length);
    // Fewer bytes may arrive than wanted, so decoding goes by this count and not by text_length.
    // It fits 16 bits because text_length does.
    book.coded_length = static_cast<uint16_t>(book.file.read_some(book.coded_text.bytes().first(wanted)));
}

void decode_chapter(Book& book, Heap& heap, LineTable& table)
{
    // INT_MAX as the limit leaves no lines for the second step, which then serves to drop the
    // decoder and the coded text.
    start_chapter_decoding(book, heap, table, INT_MAX);
    finish_chapter_decoding(book);
}

void start_chapter_decoding(Book& book, Heap& heap, LineTable& table, int first_lines)
{
    table.block = HeapBlock(heap, line_table_size);
    const auto coded = book.coded_text.bytes().first(book.coded_length);
    // The decoder works in the table's area and stays in the book, so the table's block must be
    // kept until decoding is finished.
    LineDecoder& decoder = book.rest_decoder.emplace(table.area(), book.current_record.code_table);
    book.coded_decoded = decoder.decode(coded, first_lines);
    table.line_count = decoder.count_after(coded.subspan(book.coded_decoded));
}

void finish_chapter_decoding(Book& book)
{
    if (!book.rest_decoder)
        return;
    // Goes on at the byte where the first step stopped; the coded text can be released only after
    // this.
    book.rest_decoder->decode(book.coded_text.bytes().first(book.coded_length).subspan(book.coded_decoded));
    book.rest_decoder.reset();
    book.coded_text.reset();
}

int lines_stored(const Book& book, const LineTable& table)
{
    // While a decoder is pending, line_count already includes lines not stored yet: with 25 of 400
    // stored, this gives 25.
    return book.rest_decoder ? book.rest_decoder->line_count() : table.line_count;
}

void release_current_record(Book& book)
{
    book.current_record_block.reset();
    book.current_record = ChapterRecord{};
}

ChapterAside set_aside_current_chapter(Book& book)
{
    // The record block moves out and the other values are copied before the book's own are
    // cleared. Coded text and a pending decoder are not set aside, so decoding must be finished
    // before another chapter is opened.
    ChapterAside aside{std::move(book.current_record_block), book.current_record, book.current_chapter,
                       book.settings, book.header.help_fg, book.header.help_bg};
    book.current_record = ChapterRecord{};
    book.current_chapter = 0;
    return aside;
}

void bring_back_chapter(Book& book, ChapterAside aside)
{
    book.current_record_block = std::move(aside.record_block);
    book.current_record = aside.record;
    book.current_chapter = aside.number;
    book.settings = aside.settings;
    book.header.help_fg = aside.help_fg;
    book.header.help_bg = aside.help_bg;
}

void close_book(Book& book)
{
    // The header and table blocks stay until the book is destroyed and then go back to the heap,
    // so the heap must outlive the book.
    book.coded_text.reset();
    book.current_record_block.reset();
    book.file.close();
}

} // namespace octavo
