// The chapter menu's list settings and entries.
#include "menus/chapter_list.h"

#include <algorithm>
#include <string>

#include "format/list_box.h"

namespace octavo {

namespace {
// Prepares the two things a pick list needs from a book: its settings, copied from the header, and
// a block of fixed-size entries holding the titles.
constexpr size_t entry_size = chapter_title_capacity + 1;
} // namespace

void take_menu_settings(PickListSettings& s, const BookHeader& h)
{
    const ListPlace place = chapter_menu_place(h);
    s.place.column = place.column;
    s.place.top_row = place.top_row;
    s.frame_style = h.menu_frame_style;
    s.frame_fg = h.menu_frame_fg;
    s.frame_bg = h.menu_frame_bg;
    s.item_fg = h.menu_text_fg;
    s.item_bg = h.menu_text_bg;
    s.bar_fg = h.menu_bar_fg;
    s.bar_bg = h.menu_bar_bg;
    s.hotkey_fg = h.menu_hotkey_fg;
    // Tagging is on in default settings; off here, so the space bar sets no mark.
    s.tagging = false;
}

void fill_chapter_entries(const Book& book, std::span<uint8_t> entries)
{
    for (int i = 1; i <= book.chapter_count(); ++i) {
        const std::string title = book.chapter_record(i).title;
        // A title longer than the capacity is cut, so the length also fits its single byte and the
        // copy stays inside the entry.
        const size_t len = std::min<size_t>(title.size(), chapter_title_capacity);
        uint8_t* entry = entries.data() + static_cast<size_t>(i - 1) * entry_size;
        entry[0] = static_cast<uint8_t>(len);
        std::copy_n(title.begin(), len, entry + 1);
    }
}

} // namespace octavo
