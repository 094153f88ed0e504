// A book that uses every feature of the format, for round trips and damage.
#pragma once

#include "pack/book_source.h"

namespace octavo::pack::testing {

// Builds a book in memory whose values are mostly distinct, so that a field lost or swapped on the
// way through a bound file shows in a comparison. The three chapters differ in their switches,
// colours and kind of text, and the definitions and the font are filled too. Tests take it whole,
// or take parts of it and damage them.
inline BookSource every_feature_book()
{
    BookSource book;
    auto& h = book.header;
    h.title_lines = {"The \"Quoted\" Title \x01", "", "caf\x82 \xB3 line"};
    h.title_align = 2, h.title_frame_style = 8, h.title_placement = 3;
    h.title_frame_fg = 1, h.title_frame_bg = 2, h.shadow_fg = 3, h.title_text_fg = 4, h.title_text_bg = 5;
    h.screen_fg = 6, h.screen_bg = 7, h.screen_fill_char = 178, h.bottom_fg = 8, h.bottom_bg = 9;
    h.help_fg = 10, h.help_bg = 11, h.menu_column = 20, h.menu_row = 9, h.menu_frame_style = 3;
    h.menu_frame_fg = 12, h.menu_frame_bg = 13, h.menu_text_fg = 14, h.menu_text_bg = 15;
    h.menu_bar_fg = 0, h.menu_bar_bg = 1, h.menu_hotkey_fg = 2;
    h.startup_program = "echo start \\ here";
    h.exit_program = "echo bye";
    for (int i = 0; i < 3; ++i) {
        ChapterSource c;
        c.record.title = "Chapter " + std::to_string(i + 1);
        c.record.print_enabled = i != 1;
        c.record.positions_enabled = i != 2;
        c.record.text_fg = static_cast<uint8_t>(i + 3);
        c.record.text_bg = 1, c.record.emphasis_fg = 14, c.record.link_fg = 0, c.record.link_bg = 3;
        c.record.status_fg = 0, c.record.status_bg = static_cast<uint8_t>(7 + i);
        book.chapters.push_back(c);
    }
    // Empty lines at the start and inside, a marked word, an escaped bar and codes outside ASCII.
    book.chapters[0].lines = {"", "A |modem| is `fast`.", "a~|b literal", "\x01\x02\xFE\xDB", "", "tab  x"};
    // A first line starting with "#" makes the chapter run a program, so its second line is not
    // shown.
    book.chapters[1].lines = {"#!PROGRAM,ARGS", "shown never"};
    // 81 characters is the longest line the check accepts.
    book.chapters[2].lines = {std::string(81, 'w')};
    DefinitionsSource defs;
    defs.window_fg = 15, defs.window_bg = 4;
    defs.entries.resize(3);
    defs.entries[0].word = "modem";
    defs.entries[0].lines = {"A box that talks", "", "  on the phone."};
    defs.entries[1].word = "Run Me";
    defs.entries[1].lines = {"text first", " #!NOTES,FILE.TXT"};
    defs.entries[2].word = "empty";
    book.definitions = defs;
    std::vector<uint8_t> font(4096);
    // Mixing the high bits in makes the 16-byte rows differ, so a shifted font does not compare
    // equal.
    for (size_t i = 0; i < font.size(); ++i)
        font[i] = static_cast<uint8_t>(i ^ (i >> 4));
    book.font = font;
    return book;
}

} // namespace octavo::pack::testing
