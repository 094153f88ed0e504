// The manifest, book.toml: its one-byte fields by name, kind and record member (one table
// for reading and writing), and what a field left out of it stands for.
#pragma once

#include <array>
#include <cstdint>

#include "format/book_records.h"

namespace octavo::pack {

constexpr const char* manifest_name = "book.toml";

// What a field's value is, which decides the names it takes and how it is written.
enum class FieldKind { colour, number, flag, align, placement, character };

// Indexed by value; the reader also takes "center" for "centre".
inline constexpr std::array<const char*, 3> align_names = {"centre", "left", "right"};
inline constexpr std::array<const char*, 4> placement_names = {"centre", "left", "right", "full-width"};

template <class Record>
struct Field {
    const char* name;
    FieldKind kind;
    int max;                   // the largest value the record holds
    uint8_t Record::*member;
};

// In the order they are written out.
using HeaderField = Field<BookHeader>;
inline constexpr HeaderField header_fields[] = {
    {"title_align", FieldKind::align, 2, &BookHeader::title_align},
    {"title_frame_style", FieldKind::number, 9, &BookHeader::title_frame_style},
    {"title_placement", FieldKind::placement, 3, &BookHeader::title_placement},
    {"title_frame_fg", FieldKind::colour, 15, &BookHeader::title_frame_fg},
    {"title_frame_bg", FieldKind::colour, 15, &BookHeader::title_frame_bg},
    {"shadow_fg", FieldKind::colour, 15, &BookHeader::shadow_fg},
    {"title_text_fg", FieldKind::colour, 15, &BookHeader::title_text_fg},
    {"title_text_bg", FieldKind::colour, 15, &BookHeader::title_text_bg},
    {"screen_fg", FieldKind::colour, 15, &BookHeader::screen_fg},
    {"screen_bg", FieldKind::colour, 15, &BookHeader::screen_bg},
    {"screen_fill_char", FieldKind::character, 255, &BookHeader::screen_fill_char},
    {"bottom_fg", FieldKind::colour, 15, &BookHeader::bottom_fg},
    {"bottom_bg", FieldKind::colour, 15, &BookHeader::bottom_bg},
    {"help_fg", FieldKind::colour, 15, &BookHeader::help_fg},
    {"help_bg", FieldKind::colour, 15, &BookHeader::help_bg},
    {"menu_column", FieldKind::number, 80, &BookHeader::menu_column},
    {"menu_row", FieldKind::number, 25, &BookHeader::menu_row},
    {"menu_frame_style", FieldKind::number, 4, &BookHeader::menu_frame_style},
    {"menu_frame_fg", FieldKind::colour, 15, &BookHeader::menu_frame_fg},
    {"menu_frame_bg", FieldKind::colour, 15, &BookHeader::menu_frame_bg},
    {"menu_text_fg", FieldKind::colour, 15, &BookHeader::menu_text_fg},
    {"menu_text_bg", FieldKind::colour, 15, &BookHeader::menu_text_bg},
    {"menu_bar_fg", FieldKind::colour, 15, &BookHeader::menu_bar_fg},
    {"menu_bar_bg", FieldKind::colour, 15, &BookHeader::menu_bar_bg},
    {"menu_hotkey_fg", FieldKind::colour, 15, &BookHeader::menu_hotkey_fg},
};

// Read from [chapter_defaults] and from each [[chapter]].
using ChapterField = Field<ChapterRecord>;
inline constexpr ChapterField chapter_fields[] = {
    {"print_enabled", FieldKind::flag, 1, &ChapterRecord::print_enabled},
    {"positions_enabled", FieldKind::flag, 1, &ChapterRecord::positions_enabled},
    {"text_fg", FieldKind::colour, 15, &ChapterRecord::text_fg},
    {"text_bg", FieldKind::colour, 15, &ChapterRecord::text_bg},
    {"emphasis_fg", FieldKind::colour, 15, &ChapterRecord::emphasis_fg},
    {"link_fg", FieldKind::colour, 15, &ChapterRecord::link_fg},
    {"link_bg", FieldKind::colour, 15, &ChapterRecord::link_bg},
    {"status_fg", FieldKind::colour, 15, &ChapterRecord::status_fg},
    {"status_bg", FieldKind::colour, 15, &ChapterRecord::status_bg},
};

// What a field left out of the manifest stands for.
BookHeader default_header();
ChapterRecord default_chapter();
constexpr uint8_t default_window_fg = 15, default_window_bg = 2;

} // namespace octavo::pack
