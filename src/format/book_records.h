// The records of the book container: prefix, BookHeader and ChapterRecord, with their
// exact byte layout (little-endian, length-prefixed texts).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace octavo {

constexpr int max_chapters = 250;
constexpr int chapter_title_capacity = 50;
constexpr size_t max_text_length = 50000;
constexpr size_t book_header_size = 380;
constexpr size_t chapter_record_size = 81;
constexpr size_t code_table_size = 15;
constexpr uint8_t line_end = 234;

using CodeTable = std::array<uint8_t, code_table_size>;

constexpr size_t container_prefix_size = 9;   // chapter count, definitions and font offsets
constexpr size_t table_offset_size = 4;       // follows the prefix in a book of two or more chapters

struct ContainerPrefix {
    uint8_t chapter_count = 0;
    uint32_t definitions_offset = 0;    // 0: no definitions block
    uint32_t font_offset = 0;           // 0: no character set
    uint32_t chapter_table_offset = 0;  // only with two or more chapters; read after the prefix

    // The nine prefix bytes; the chapter table's offset is not among them.
    static ContainerPrefix parse(std::span<const uint8_t> bytes);
    std::vector<uint8_t> serialize() const;
};

struct BookHeader {
    std::array<std::string, 3> title_lines; // capacity 70 each
    uint8_t title_align = 0;                // 0 centred, 1 left, 2 right
    uint8_t title_frame_style = 0;          // 0..4, 5..9 with a shadow
    uint8_t title_placement = 0;            // 0 centred, 1 left, 2 right, 3 full width
    uint8_t title_frame_fg = 0, title_frame_bg = 0;
    uint8_t shadow_fg = 0;
    uint8_t title_text_fg = 0, title_text_bg = 0;
    uint8_t screen_fg = 0, screen_bg = 0, screen_fill_char = 0;
    uint8_t bottom_fg = 0, bottom_bg = 0;
    uint8_t help_fg = 0, help_bg = 0;
    uint8_t menu_column = 0;                // 0: centred
    uint8_t menu_row = 0;                   // 0: row 8
    uint8_t menu_frame_style = 0;
    uint8_t menu_frame_fg = 0, menu_frame_bg = 0;
    uint8_t menu_text_fg = 0, menu_text_bg = 0;
    uint8_t menu_bar_fg = 0, menu_bar_bg = 0;
    uint8_t menu_hotkey_fg = 0;
    std::string startup_program;            // capacity 70
    std::string exit_program;               // capacity 70

    static BookHeader parse(std::span<const uint8_t> bytes);
    std::vector<uint8_t> serialize() const;
    bool operator==(const BookHeader&) const = default;
};

struct ChapterRecord {
    std::string title;                      // capacity 50
    CodeTable code_table{};
    uint32_t text_offset = 0;               // absolute position in the program file
    uint16_t text_length = 0;
    uint8_t print_enabled = 0;              // flag bytes: true when not 0
    uint8_t positions_enabled = 0;
    uint8_t text_fg = 0, text_bg = 0;
    uint8_t emphasis_fg = 0;
    uint8_t link_fg = 0, link_bg = 0;
    uint8_t status_fg = 0, status_bg = 0;

    static ChapterRecord parse(std::span<const uint8_t> bytes);
    std::vector<uint8_t> serialize() const;
    bool operator==(const ChapterRecord&) const = default;
};


} // namespace octavo
