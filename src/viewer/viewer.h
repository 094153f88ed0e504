// The chapter viewer: scrolling, status line, keys and the help window.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace octavo {

struct Reader;

struct ViewerState {
    int16_t top_line = 1;            // chapter line on row 1
    int16_t bottom_line = 0;         // last line shown
    int16_t window_height = 24;      // 24, or line_count when smaller
    int16_t last_drawn_top = 0;      // top_line of the last full redraw; 0: none yet
    int16_t search_line = 0;         // where find next starts; after a hit, the hit's line
    int16_t hit_column = 0;          // screen column of the find highlight; 0: none
    std::string find_text;           // up to 255 characters; empty: no search made
    std::string hit_text;            // the matched characters as they stand in the line
    uint8_t status_choice = 1;       // 1 or 2
    bool redraw_requested = false;
    bool quit_requested = false;
    std::array<std::string, 50> screen_words; // hypertext words of this screen, drawing order, from [0]
    uint8_t screen_word_count = 0;
    int16_t definition_index = 0;    // entry of the last hypertext lookup; 0: none
};

void view_chapter(Reader& r);
void show_help(Reader& r);

} // namespace octavo
