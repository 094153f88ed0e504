// The chapter viewer: the loop of passes, each one clamp, redraw when due, status line and
// one key.
#include "viewer/viewer.h"

#include <algorithm>

#include "printing/print_to_disk.h"
#include "printing/printer.h"
#include "services/message_bar.h"
#include "startup/reader.h"
#include "viewer/draw_line.h"
#include "viewer/find.h"
#include "viewer/hypertext.h"
#include "viewer/status_line.h"

namespace octavo {

namespace {

constexpr int text_rows = 24;
constexpr int hypertext_slot = 9;

int16_t to_line(int n) { return static_cast<int16_t>(std::clamp(n, -32768, 32767)); }

void enter(Reader& r, ViewerState& state)
{
    const int line_count = r.line_table.line_count;
    state.quit_requested = false;
    state.window_height = static_cast<int16_t>(std::min(line_count, text_rows));
    state.status_choice = 1;
    state.top_line = 1;
    state.last_drawn_top = 0;
    if (r.positions.get(r.book.current_chapter) > 1)
        resume_prompt(r, state);

    Screen& screen = r.screen;
    screen.hide_cursor();
    screen.clear_screen();
    state.redraw_requested = false;
    state.hit_column = 0;
    state.search_line = 0;
    state.find_text.clear();
    const ChapterSettings& s = r.book.settings;
    set_colours(screen, s.text_fg, s.text_bg);
    screen.clear_screen();
    screen.write_at(1, screen_rows, s.status_fg, s.status_bg, status_text(s.print_enabled, state.status_choice));
}

// Keeps the window inside the chapter; a chapter shorter than the screen stays at line 1.
void clamp_top_line(Reader& r, ViewerState& state)
{
    const int line_count = r.line_table.line_count;
    if (state.top_line < 1)
        state.top_line = 1;
    if (state.top_line + state.window_height - 1 > line_count)
        state.top_line = to_line(line_count - state.window_height + 1);
    state.bottom_line = to_line(state.top_line + state.window_height - 1);
}

void redraw_text(Reader& r, ViewerState& state)
{
    state.screen_word_count = 0;
    if (r.line_table.line_count < text_rows)
        r.screen.clear_screen();
    for (int n = state.top_line; n <= state.bottom_line; ++n)
        draw_line(r, state, n);
}

void show_hypertext_words(Reader& r, ViewerState& state)
{
    Screen& screen = r.screen;
    screen.save_screen(hypertext_slot);
    show_hypertext(r, state);
    screen.restore_screen(hypertext_slot);
    screen.dispose_screen(hypertext_slot);
}

void act_on(Reader& r, ViewerState& state, int k)
{
    const bool printing = r.book.settings.print_enabled;
    switch (k) {
    case key::up: case key::mouse_up:
        state.top_line = to_line(state.top_line - 1);
        break;
    case key::down: case key::mouse_down:
        state.top_line = to_line(state.top_line + 1);
        break;
    case key::pg_up:
        state.top_line = to_line(std::max(1, state.top_line - state.window_height));
        break;
    case key::pg_down:
        state.top_line = to_line(state.top_line + state.window_height);
        break;
    case key::home:
        state.top_line = 1;
        break;
    case key::end:
        state.top_line = to_line(r.line_table.line_count - state.window_height + 1);
        break;
    case 'F': case 'f':
        state.search_line = 1;
        find(r, state);
        state.redraw_requested = true;
        break;
    case 'N': case 'n':
        state.redraw_requested = true;
        if (!state.find_text.empty()) {
            state.search_line = to_line(state.search_line + 1);
            find_next(r, state);
        } else {
            state.search_line = 1;
            find(r, state);
        }
        break;
    case 'G': case 'g':
        go_to_line(r, state);
        break;
    case 'H': case 'h':
        if (r.book.prefix.definitions_offset != 0 && state.screen_word_count > 0)
            show_hypertext_words(r, state);
        break;
    case 'M': case 'm':
        ++state.status_choice;
        if (!printing || state.status_choice == 3)
            state.status_choice = 1;
        break;
    case 'P': case 'p':
        if (printing)
            print_screen(r, state.top_line, state.bottom_line);
        break;
    case key::alt_p:
        if (printing)
            print_all(r);
        break;
    case key::alt_d:
        if (printing)
            print_to_disk(r);
        break;
    case key::f1:
        show_help(r);
        break;
    case key::esc: case 'Q': case 'q': case key::mouse_right:
        state.quit_requested = true;
        break;
    default:
        break;
    }
}

void pass(Reader& r, ViewerState& state)
{
    const ChapterSettings& s = r.book.settings;
    set_colours(r.screen, s.text_fg, s.text_bg);
    state.search_line = state.top_line;
    clamp_top_line(r, state);
    if (state.top_line != state.last_drawn_top || state.redraw_requested)
        redraw_text(r, state);
    write_status_line(r, state);
    state.hit_column = 0;
    state.redraw_requested = false;
    state.last_drawn_top = state.top_line;
    act_on(r, state, r.screen.get_key());
}

} // namespace

void view_chapter(Reader& r)
{
    ViewerState state;
    enter(r, state);
    while (!state.quit_requested)
        pass(r, state);
    if (r.book.settings.positions_enabled) {
        r.positions.set(r.book.current_chapter, state.top_line);
        save_positions(r);
    }
}

} // namespace octavo
