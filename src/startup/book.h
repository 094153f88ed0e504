// The book container as the reader holds it: prefix, header, chapter table, the chapter
// being opened and its settings, and the open program file.
#pragma once

#include <optional>
#include <string>

#include "platform/files.h"
#include "services/heap.h"
#include "startup/book_records.h"

namespace octavo {

struct Reader;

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
    uint8_t render_fg = 7;               // the renderer's current foreground
    bool emphasis_on = false;            // the renderer's emphasis state
    HeapBlock coded_text;                // 50000 bytes from load_chapter_text until decoded
    uint16_t coded_length = 0;

    uint8_t chapter_count() const { return prefix.chapter_count; }
    ChapterRecord chapter_record(int n) const; // record n (1-based) of the chapter table
};

void read_container(Reader& r);
void open_chapter(Reader& r, int n, bool overwrite_help_colours);
void load_chapter_text(Reader& r);
void release_current_record(Reader& r);
void close_book(Reader& r);

} // namespace octavo
