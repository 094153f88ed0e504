// Find in book: the prompt, the search, the hit list and the chapters it opens.
#include "run/find_in_book.h"

#include <memory>
#include <string>

#include "book/book_search.h"
#include "menus/hit_list.h"
#include "screen/message_bar.h"

namespace octavo {

namespace {

constexpr int origin_slot = 4;
constexpr size_t listed_hits = 1000;
constexpr int prompt_last_column = screen_cols; // the whole row: no hint is left half shown
constexpr int longest_input = 255;
constexpr std::string_view prompt_text = "Find in book : ";
constexpr std::string_view not_found = "Not found in this book.";
constexpr std::string_view too_many = "More lines hold it than the list can take: the first 1000 are listed.";

// The prompt on row 25: in the chapter's status colours, or the menu bar's from the menu.
std::string ask(Reader& r, int origin)
{
    Screen& screen = r.screen;
    const uint8_t fg = origin != 0 ? r.book.settings.status_fg : r.book.header.menu_bar_fg;
    const uint8_t bg = origin != 0 ? r.book.settings.status_bg : r.book.header.menu_bar_bg;
    screen.open_window(1, screen_rows, prompt_last_column, screen_rows, fg, bg, 0);
    screen.write_at(1, screen_rows, fg, bg, prompt_text);
    screen.move_cursor(static_cast<int>(prompt_text.size()) + 1, screen_rows);
    set_colours(screen, fg, bg);
    std::string typed = screen.read_line(longest_input);
    screen.close_window();
    return typed;
}

// One search's outcome: its hits and their list entries, both from the heap.
struct HitList {
    std::string text;
    BookHits hits;
    HeapBlock entries;
};

// Nothing when the text is empty or found nowhere (which is said).
std::unique_ptr<HitList> search(Reader& r, std::string typed)
{
    if (typed.empty())
        return nullptr;
    auto list = std::make_unique<HitList>(HitList{std::move(typed), BookHits(r.heap, listed_hits), {}});
    find_in_book_text(r.book, r.heap, list->text, list->hits);
    if (list->hits.count() == 0) {
        list.reset();
        message_bar(r.screen, not_found);
        return nullptr;
    }
    if (list->hits.overflowed())
        message_bar(r.screen, too_many);
    list->entries = HeapBlock(r.heap, list->hits.count() * hit_entry_size);
    fill_hit_entries(r.book, list->hits, list->entries.bytes());
    return list;
}

// Shows the hit's chapter at its line; true when Alt-F there asked for another search.
bool show_hit(Reader& r, int origin, const HitList& list, size_t i)
{
    const BookHit hit = list.hits.at(i);
    const std::string_view shown = list.hits.shown_text(i);
    const ViewerStart start{hit.line, hit.column, std::string(shown.substr(hit.column - 1u, hit.length)), list.text};
    bool again = false;
    const auto search_again = [&again] { return again = true; };

    if (hit.chapter == origin) {
        // The chapter the search began in is still open under the list: shown again as it is.
        ViewerContext v = r.viewer_context();
        v.find_in_book = search_again;
        view_chapter(v, start);
        return again;
    }
    ChapterAside aside = set_aside_current_chapter(r.book);
    LineTable lines;
    open_chapter(r.book, r.heap, hit.chapter, false);
    decode_chapter(r.book, r.heap, lines);
    ViewerContext v = r.viewer_context(lines);
    v.find_in_book = search_again;
    view_chapter(v, start);
    lines.block.reset();
    release_current_record(r.book);
    bring_back_chapter(r.book, std::move(aside));
    return again;
}

} // namespace

void find_in_book(Reader& r, int origin)
{
    Screen& screen = r.screen;
    screen.save_screen(origin_slot);
    std::unique_ptr<HitList> list = search(r, ask(r, origin));
    const PickListSettings look = hit_list_settings(r.pick_list_settings);
    int choice = 1;
    int top = 1;
    while (list) {
        screen.restore_screen(origin_slot);
        screen.hide_cursor();
        const PickListResult picked = pick_list(screen, look, list->entries.bytes(), hit_entry_capacity,
                                                static_cast<int>(list->hits.count()), choice, top);
        choice = picked.choice;
        top = picked.top;
        if (picked.last_key == key::esc || picked.last_key == key::mouse_right)
            break;
        if (!show_hit(r, origin, *list, static_cast<size_t>(choice - 1)))
            continue;
        // Alt-F in a chapter from the list: a new list replaces this one; nothing new keeps it.
        screen.restore_screen(origin_slot);
        if (std::unique_ptr<HitList> next = search(r, ask(r, origin))) {
            list.reset();
            list = std::move(next);
            choice = top = 1;
        }
    }
    list.reset();
    screen.restore_screen(origin_slot);
    screen.dispose_screen(origin_slot);
}

} // namespace octavo
