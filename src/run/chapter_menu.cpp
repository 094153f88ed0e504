// The chapter menu: the title screen with the list of chapter titles, chapter after chapter.
#include "run/chapter_menu.h"

#include "menus/chapter_list.h"
#include "menus/pick_list.h"
#include "menus/title_screen.h"
#include "run/find_in_book.h"
#include "run/show_chapter.h"

namespace octavo {

namespace {

constexpr int menu_slot = 1;

ViewerExit read_one_chapter(Reader& r, int n, bool overwrite_help_colours, ChapterSteps steps = {})
{
    open_chapter(r.book, r.heap, n, overwrite_help_colours);
    const ViewerExit exit = show_chapter(r, steps);
    release_current_record(r.book);
    return exit;
}

// Chapters opened from the menu, and from one another by `]` and `[`, until one is left
// for the menu.
int read_from_menu(Reader& r, int n)
{
    const int count = r.book.chapter_count();
    for (;;) {
        // A chapter opened from the menu keeps the book's own help colours.
        const ViewerExit exit = read_one_chapter(r, n, false, {n < count, n > 1});
        if (exit == ViewerExit::next_chapter)
            ++n;
        else if (exit == ViewerExit::previous_chapter)
            --n;
        else
            return n;
    }
}

} // namespace

void chapter_menu(Reader& r)
{
    if (r.open_requested) {
        read_one_chapter(r, r.requested_chapter, true);
        return;
    }
    Screen& screen = r.screen;
    draw_title_screen(screen, r.book.header);
    screen.hide_cursor();
    take_menu_settings(r.pick_list_settings, r.book.header);

    // Alt-F leaves the list for the search of the whole book, which comes back to it.
    PickListSettings menu_look = r.pick_list_settings;
    menu_look.exit_keys.push_back(key::alt_f);

    HeapBlock entries(r.heap, chapter_entries_size);
    fill_chapter_entries(r.book, entries.bytes());
    int choice = 1;
    int top = 1;
    screen.save_screen(menu_slot);

    for (;;) {
        screen.restore_screen(menu_slot);
        screen.hide_cursor();
        const PickListResult picked =
            pick_list(screen, menu_look, entries.bytes(), chapter_title_capacity, r.book.chapter_count(), choice, top);
        top = picked.top;
        if (picked.last_key == key::esc || picked.last_key == key::mouse_right)
            break;
        choice = picked.choice;
        if (picked.last_key == key::alt_f) {
            find_in_book(r, 0);
            continue;
        }
        // The slot keeps the list with its bar on the chosen chapter for the way back.
        screen.save_screen(menu_slot);
        // The bar follows the chapters stepped through.
        choice = read_from_menu(r, choice);
    }
    entries.reset();
    screen.dispose_screen(menu_slot);
}

} // namespace octavo
