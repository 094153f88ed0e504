// The pick list's place on the screen.
#include "format/list_box.h"

#include <algorithm>
#include <cstddef>

namespace octavo {

namespace {

// Works out a pick list's frame from what the list asks for, a 0 standing for a default or for
// centring. list_box settles the width first, then the columns, then the rows; the chapter menu
// functions only prepare its input from the book header and titles.
constexpr int default_top_row = 7;
constexpr int default_visible_rows = 10;
constexpr int frame_and_margins = 5;   // the frame sides, the bar's marks and a blank

// Halves rounded down, also below zero.
int floor_half(int v) { return v >= 0 ? v / 2 : -((1 - v) / 2); }

} // namespace

ListBox list_box(const ListPlace& place, int longest, int count)
{
    ListBox box;
    box.width = place.display_width != 0 ? place.display_width : longest + 1;
    box.asked_rows = std::min(place.visible_rows != 0 ? place.visible_rows : default_visible_rows, count);
    box.rows = box.asked_rows;
    const int span = box.width + frame_and_margins;
    if (place.column == 0) {
        // With a longest entry of 20, width is 21 and span 26, so left is 53 / 2 = 26 and right is
        // 52.
        box.left = floor_half(list_screen_columns - (span + 1));
        box.right = box.left + span;
    } else if (place.column_is_left) {
        box.left = place.column;
        box.right = place.column + span;
    } else {
        box.right = place.column;
        box.left = place.column - span;
    }
    if (box.right > list_screen_columns) {
        box.left -= box.right - list_screen_columns;
        box.right = list_screen_columns;
    }
    // Runs after the right-hand shift so that column 1 wins: a box too wide for the screen then
    // ends past column 80.
    if (box.left < 1) {
        box.right += 1 - box.left;
        box.left = 1;
    }
    // At most row 23, which leaves row 24 for an entry and 25 for the frame.
    box.top = std::clamp(place.top_row != 0 ? place.top_row : default_top_row, 1, list_screen_rows - 2);
    // With top 20 and 10 rows, bottom becomes 25 and rows 4; asked_rows stays 10.
    if (box.top + box.rows + 1 > list_screen_rows) {
        box.bottom = list_screen_rows;
        box.rows = box.bottom - box.top - 1;
    } else {
        box.bottom = box.top + box.rows + 1;
    }
    return box;
}

ListPlace chapter_menu_place(const BookHeader& header)
{
    ListPlace place;
    place.column = header.menu_column;
    place.top_row = header.menu_row != 0 ? header.menu_row : chapter_menu_default_row;
    return place;
}

ListBox chapter_menu_box(const BookHeader& header, const std::vector<std::string>& titles)
{
    size_t longest = 0;
    for (const auto& title : titles)
        longest = std::max(longest, std::min(title.size(), size_t{chapter_title_capacity}));
    return list_box(chapter_menu_place(header), static_cast<int>(longest), static_cast<int>(titles.size()));
}

} // namespace octavo
