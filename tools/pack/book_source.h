// A book as the writer takes it: the header, chapters with their lines, definitions and
// font, with optional overrides through which tests build damaged books.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "format/book_records.h"

namespace octavo::pack {

struct ChapterSource {
    // Title, flags and colours. The writer fills in code_table, text_offset and
    // text_length unless an override below says otherwise.
    ChapterRecord record;
    std::vector<std::string> lines;               // CP437 bytes, no line ends

    std::optional<CodeTable> code_table;          // instead of the best table for `lines`
    std::optional<std::vector<uint8_t>> coded;    // instead of encoding `lines`
    std::optional<uint16_t> text_length;          // instead of the coded size
    std::optional<uint32_t> text_offset;          // instead of the real position
};

struct DefinitionSource {
    std::string word;                             // capacity 30
    std::vector<std::string> lines;               // CP437 bytes, no line ends

    std::optional<uint8_t> definition_width;      // default: the longest line
    std::optional<uint8_t> definition_lines;      // default: the number of lines
    std::optional<std::vector<uint8_t>> coded;    // instead of encoding `lines`
    std::optional<uint16_t> coded_size;           // instead of the coded size
    std::optional<uint32_t> coded_offset;         // instead of the real place in the block
};

struct DefinitionsSource {
    uint8_t window_fg = 0, window_bg = 0;
    std::vector<DefinitionSource> entries;

    // Bytes 0..3 of the block's header; by default the block's length in bytes.
    std::optional<uint32_t> header_bytes;
    std::optional<CodeTable> code_table;          // instead of the best table for all texts
    std::optional<int16_t> entry_count;           // instead of the number of entries
    std::optional<uint32_t> index_offset;         // instead of the real place of the index
};

// Values written into the container prefix instead of the real ones.
struct PrefixOverrides {
    std::optional<uint8_t> chapter_count;
    std::optional<uint32_t> definitions_offset;
    std::optional<uint32_t> font_offset;
    std::optional<uint32_t> chapter_table_offset;
};

struct BookSource {
    BookHeader header;                            // written only with two or more chapters
    std::vector<ChapterSource> chapters;          // one chapter: the single-chapter layout
    std::optional<DefinitionsSource> definitions;
    std::optional<std::vector<uint8_t>> font;     // 4096 bytes for a valid book
    PrefixOverrides overrides;
};

} // namespace octavo::pack
