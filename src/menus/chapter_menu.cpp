// The chapter menu: the title screen with the list of chapter titles, chapter after chapter.
#include "menus/chapter_menu.h"

#include <algorithm>

#include "menus/pick_list.h"
#include "startup/reader.h"

namespace octavo {

namespace {

// Shows the title screen with the chapter titles in a pick list and reads the chosen chapter, then
// returns to the list until Esc or the right mouse button ends it. The entries live in a heap
// block and the list's picture in a saved screen slot, both kept for the whole loop. A chapter
// requested beforehand is read without any menu.
constexpr int title_capacity = 50;
constexpr size_t entry_size = title_capacity + 1;
constexpr size_t entry_block_size = max_chapters * entry_size; // 12750
constexpr int menu_slot = 1;

void take_menu_settings(PickListSettings& s, const BookHeader& h)
{
    s.column = h.menu_column;
    // A row of 0 in the header stands for no choice, and the list then starts from row 8.
    s.top_row = h.menu_row != 0 ? h.menu_row : 8;
    s.frame_style = h.menu_frame_style;
    s.frame_fg = h.menu_frame_fg;
    s.frame_bg = h.menu_frame_bg;
    s.item_fg = h.menu_text_fg;
    s.item_bg = h.menu_text_bg;
    s.bar_fg = h.menu_bar_fg;
    s.bar_bg = h.menu_bar_bg;
    s.hotkey_fg = h.menu_hotkey_fg;
    s.tagging = false;
}

void fill_entries(const Book& book, HeapBlock& block)
{
    for (int i = 1; i <= book.chapter_count(); ++i) {
        const std::string title = book.chapter_record(i).title;
        const size_t len = std::min<size_t>(title.size(), title_capacity);
        // Chapter 3, for example, starts at byte 2 * 51 = 102, where its length byte goes.
        uint8_t* entry = block.data() + static_cast<size_t>(i - 1) * entry_size;
        entry[0] = static_cast<uint8_t>(len);
        std::copy_n(title.begin(), len, entry + 1);
    }
}

void read_one_chapter(Reader& r, int n, bool overwrite_help_colours)
{
    open_chapter(r, n, overwrite_help_colours);
    show_chapter(r);
    release_current_record(r);
}

} // namespace

void chapter_menu(Reader& r)
{
    if (r.open_requested) {
        read_one_chapter(r, r.requested_chapter, true);
        return;
    }
    Screen& screen = r.screen;
    draw_title_screen(r);
    screen.hide_cursor();
    take_menu_settings(r.pick_list_settings, r.book.header);

    HeapBlock entries(r.heap, entry_block_size);
    fill_entries(r.book, entries);
    int choice = 1;
    int top = 1;
    // Saved before the loop because each pass, the first included, begins by restoring this slot.
    screen.save_screen(menu_slot);

    for (;;) {
        screen.restore_screen(menu_slot);
        screen.hide_cursor();
        const PickListResult picked =
            pick_list(screen, r.pick_list_settings, entries.bytes(), title_capacity, r.book.chapter_count(), choice, top);
        // Goes back into the next call with the choice, so a scrolled list reopens at the same
        // place.
        top = picked.top;
        // A book without chapters ends here too, as pick_list answers an empty list with Esc.
        if (picked.last_key == key::esc || picked.last_key == key::mouse_right)
            break;
        choice = picked.choice;
        // The slot keeps the list with its bar on the chosen chapter for the way back.
        screen.save_screen(menu_slot);
        // A chapter opened from the menu keeps the book's own help colours.
        read_one_chapter(r, choice, false);
    }
    entries.reset();
    screen.dispose_screen(menu_slot);
}

} // namespace octavo
