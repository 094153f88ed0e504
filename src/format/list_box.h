// Where a pick list's framed box stands on the screen and how many entries it shows: the
// rules the reader draws its lists by, which octavo-pack follows to tell an author where
// the chapter menu will stand.
#pragma once

#include <string>
#include <vector>

#include "format/book_records.h"

namespace octavo {

// The text screen the lists stand on (the platform's screen, which the menus hold to it).
constexpr int list_screen_columns = 80;
constexpr int list_screen_rows = 25;

// What a list asks for.
struct ListPlace {
    int column = 0;                  // a frame side's column; 0: centre the box
    bool column_is_left = true;      // column is the left frame column (else the right one)
    int top_row = 0;                 // top frame row; 0: row 7
    int visible_rows = 0;            // entry rows; 0: 10
    int display_width = 0;           // text column width; 0: longest entry + 1
};

// The box as it is drawn: its frame's columns and rows, the text column's width, and the
// entry rows inside, fewer than it asked for where the screen ends first.
struct ListBox {
    int left = 0, top = 0, right = 0, bottom = 0;
    int width = 0;
    int rows = 0;
    int asked_rows = 0;
};

// The box of `count` entries whose longest has `longest` characters. One that would stand
// partly off the screen moves in until it fits; one wider than the screen starts at
// column 1; a top row that leaves no room for one entry moves up until one fits.
ListBox list_box(const ListPlace& place, int longest, int count);

// The chapter menu as the book header places it: menu_column (0 centred) and menu_row
// (0: row 8).
constexpr int chapter_menu_default_row = 8;
ListPlace chapter_menu_place(const BookHeader& header);

// The chapter menu's box for the header and the chapter titles, each shown up to its
// capacity.
ListBox chapter_menu_box(const BookHeader& header, const std::vector<std::string>& titles);

} // namespace octavo
