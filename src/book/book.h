// The book container as the reader holds it: prefix, header, chapter table, the chapter
// being opened and its settings, and the open program file.
#pragma once

#include <optional>
#include <string>

#include "base/heap.h"
#include "book/line_table.h"
#include "format/book_records.h"
#include "format/decoder.h"
#include "platform/files.h"

namespace octavo {

// The open chapter's values that the viewer, renderer, prompts, printing and hypertext read.
struct ChapterSettings {
    bool print_enabled = false;
    bool positions_enabled = false;
    uint8_t text_fg = 7, text_bg = 0;
    uint8_t emphasis_fg = 15;
    uint8_t link_fg = 15, link_bg = 0;
    uint8_t status_fg = 0, status_bg = 7;
    uint32_t text_offset = 0;
    uint16_t text_length = 0;
};

struct Book {
    BinaryFile file;                     // the program file, open from read_container to the end
    ContainerPrefix prefix;              // chapter_count, definitions_offset, font_offset, table offset
    HeapBlock header_block;              // 380 bytes, zero-filled; all zero in a single-chapter book
    BookHeader header;                   // the parsed header; help_fg/help_bg change at chapter opening
    HeapBlock chapter_table;             // room for 250 records of 81 bytes
    HeapBlock current_record_block;      // 81 bytes while a chapter is opened and shown
    ChapterRecord current_record;
    uint8_t current_chapter = 0;         // 1-based; indexes the reading positions
    ChapterSettings settings;
    HeapBlock coded_text;                // 50000 bytes from load_chapter_text until decoded
    uint16_t coded_length = 0;
    // While the chapter's first screen is shown: the lines after it are counted, not stored
    // yet, and the decoder goes on from coded byte `coded_decoded`.
    std::optional<LineDecoder> rest_decoder;
    size_t coded_decoded = 0;

    uint8_t chapter_count() const { return prefix.chapter_count; }
    ChapterRecord chapter_record(int n) const; // record n (1-based) of the chapter table
    // Chapter n's record in any book: from the table, or a one-chapter book's own record.
    ChapterRecord record_of_chapter(int n) const { return chapter_count() >= 2 ? chapter_record(n) : current_record; }
};

// Opens the program file and reads the container that starts at `book_offset`: prefix,
// header and chapter table, or in a book of one chapter its record and coded text.
void read_container(Book& book, Heap& heap, const std::string& program_file, uint32_t book_offset);
// The same through the program file opened already, which the book keeps.
void read_container(Book& book, Heap& heap, BinaryFile program_file, uint32_t book_offset);
// Chapter n (1-based) becomes the current one, its settings and coded text read.
void open_chapter(Book& book, Heap& heap, int n, bool overwrite_help_colours);
void load_chapter_text(Book& book, Heap& heap);
// The current chapter's coded text decoded into `table` (allocated here); the coded text
// is released.
void decode_chapter(Book& book, Heap& heap, LineTable& table);
// The same in two steps, so that the first screen is shown sooner: its `first_lines` lines
// are stored and the others counted (`table.line_count` is whole); finishing stores the
// rest and releases the coded text. Finishing a chapter decoded whole does nothing.
void start_chapter_decoding(Book& book, Heap& heap, LineTable& table, int first_lines);
void finish_chapter_decoding(Book& book);
// The lines stored so far.
int lines_stored(const Book& book, const LineTable& table);
void release_current_record(Book& book);

// The current chapter's part of the book, set aside while another chapter is shown over it.
struct ChapterAside {
    HeapBlock record_block;
    ChapterRecord record;
    uint8_t number = 0;
    ChapterSettings settings;
    uint8_t help_fg = 0, help_bg = 0;
};
ChapterAside set_aside_current_chapter(Book& book);
// Makes the chapter set aside the current one again; the one shown meanwhile must be released.
void bring_back_chapter(Book& book, ChapterAside aside);
void close_book(Book& book);

} // namespace octavo
