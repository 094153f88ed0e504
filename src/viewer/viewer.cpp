// The chapter viewer: the loop of passes, each one clamp, redraw when due, status line and
// one key.
#include "viewer/viewer.h"

#include <algorithm>

#include "printing/print_to_disk.h"
#include "printing/printer.h"
#include "screen/message_bar.h"
#include "viewer/draw_line.h"
#include "viewer/find.h"
#include "viewer/hypertext.h"
#include "viewer/resume_prompt.h"
#include "viewer/status_line.h"

namespace octavo {

namespace {

// H and a click share this slot; each disposes of it before returning, so the two never hold it
// together.
constexpr int hypertext_slot = 9;

int16_t to_line(int n) { return static_cast<int16_t>(std::clamp(n, -32768, 32767)); }

// Prepares the state for the first pass. With a start, the stored position is not looked up, so
// the resume question cannot appear.
void enter(const ViewerContext& v, ViewerState& state, const ViewerStart* start)
{
    const int line_count = v.lines.line_count;
    const ChapterSettings& s = v.book.settings;
    state.render = RenderState{s.text_fg, false};
    state.quit_requested = false;
    state.window_height = static_cast<int16_t>(std::min(line_count, text_rows));
    state.status_choice = 1;
    state.top_line = 1;
    // The clamp never leaves top_line below 1, so 0 differs from it and the first pass draws the
    // text without a redraw request.
    state.last_drawn_top = 0;
    const int16_t stored = start ? 0 : v.positions.get(v.book.current_chapter);
    // A stored 0 or 1 means the same as opening at the top, so nothing is asked.
    if (stored > 1)
        state.top_line = resume_prompt(v.screen, stored, state.top_line);

    Screen& screen = v.screen;
    screen.hide_cursor();
    screen.clear_screen();
    state.redraw_requested = false;
    state.hit_column = 0;
    state.search_line = 0;
    state.find_text.clear();
    // Must follow the resets above, which would wipe the hit and the find text again.
    if (start) {
        state.top_line = start->top_line;
        state.hit_column = start->hit_column;
        state.hit_text = start->hit_text;
        state.find_text = start->find_text;
    }
    set_colours(screen, s.text_fg, s.text_bg);
    screen.clear_screen();
    screen.write_at(1, screen_rows, s.status_fg, s.status_bg, status_text(s.print_enabled, state.status_choice));
}

// Keeps the window inside the chapter; a chapter shorter than the screen stays at line 1.
void clamp_top_line(int line_count, ViewerState& state)
{
    if (state.top_line < 1)
        state.top_line = 1;
    if (state.top_line + state.window_height - 1 > line_count)
        state.top_line = to_line(line_count - state.window_height + 1);
    state.bottom_line = to_line(state.top_line + state.window_height - 1);
}

void redraw_text(const ViewerContext& v, ViewerState& state)
{
    // The old screen's words are forgotten before the new lines are drawn, so H and clicks cannot
    // act on words that have scrolled away.
    state.screen_word_count = 0;
    state.words_listed = false;
    // A short chapter draws only its own lines, so the rows beneath them have to be blanked here.
    // This wipes the status row too, which pass writes afterwards.
    if (v.lines.line_count < text_rows)
        v.screen.clear_screen();
    for (int n = state.top_line; n <= state.bottom_line; ++n)
        draw_line(v.screen, v.lines, v.book.settings, state, n);
}

// Putting the saved screen back makes a redraw unnecessary, so none is requested.
void show_hypertext_words(const ViewerContext& v, ViewerState& state)
{
    Screen& screen = v.screen;
    screen.save_screen(hypertext_slot);
    show_hypertext(v, state);
    screen.restore_screen(hypertext_slot);
    screen.dispose_screen(hypertext_slot);
}

// The hypertext word under the last left press, if any.
const ScreenWord* clicked_word(const Screen& screen, const ViewerState& state)
{
    const auto at = screen.last_click();
    if (!at)
        return nullptr;
    // Entries from screen_word_count on may be left over from an earlier screen and must not be
    // looked at.
    for (size_t i = 0; i < state.screen_word_count; ++i) {
        const ScreenWord& w = state.screen_words[i];
        if (w.row == at->row && at->col >= w.first_col && at->col <= w.last_col)
            return &w;
    }
    return nullptr;
}

void show_clicked_word(const ViewerContext& v, ViewerState& state)
{
    const ScreenWord* clicked = clicked_word(v.screen, state);
    if (v.book.prefix.definitions_offset == 0 || clicked == nullptr)
        return;
    // A copy, because clicked points into state, which the call below receives for changing.
    const std::string word = clicked->word;
    Screen& screen = v.screen;
    screen.save_screen(hypertext_slot);
    show_hypertext_word(v, state, word);
    screen.restore_screen(hypertext_slot);
    screen.dispose_screen(hypertext_slot);
}

// Sets the exit as well; the other ways of quitting leave it at ViewerExit::quit.
void leave_for(ViewerState& state, ViewerExit exit)
{
    state.quit_requested = true;
    state.exit = exit;
}

// Scrolling keys only set top_line, even beyond the chapter's ends; the next pass clamps it and
// redraws if it changed.
void act_on(const ViewerContext& v, ViewerState& state, int k)
{
    const ChapterSettings& settings = v.book.settings;
    const bool printing = settings.print_enabled;
    switch (k) {
    case key::up: case key::mouse_up: case 'k':
        state.top_line = to_line(state.top_line - 1);
        break;
    case key::down: case key::mouse_down: case 'j':
        state.top_line = to_line(state.top_line + 1);
        break;
    case key::pg_up: case 'b':
        state.top_line = to_line(std::max(1, state.top_line - state.window_height));
        break;
    case key::pg_down: case key::space:
        state.top_line = to_line(state.top_line + state.window_height);
        break;
    case key::home:
        state.top_line = 1;
        break;
    case key::end:
        state.top_line = to_line(v.lines.line_count - state.window_height + 1);
        break;
    case 'F': case 'f':
        state.search_line = 1;
        find(v.screen, settings, v.lines, state);
        state.redraw_requested = true;
        break;
    case 'N': case 'n':
        state.redraw_requested = true;
        if (!state.find_text.empty()) {
            // pass has set search_line to the top line, so the search begins one line below it.
            state.search_line = to_line(state.search_line + 1);
            find_next(v.lines, state);
        } else {
            state.search_line = 1;
            find(v.screen, settings, v.lines, state);
        }
        break;
    case '/': case '?':
        search_from_screen(v.screen, settings, v.lines, state, k == '/' ? SearchWay::forward : SearchWay::backward);
        state.redraw_requested = true;
        break;
    case ']':
        if (v.steps.next)
            leave_for(state, ViewerExit::next_chapter);
        break;
    case '[':
        if (v.steps.previous)
            leave_for(state, ViewerExit::previous_chapter);
        break;
    case key::mouse_left:
        show_clicked_word(v, state);
        break;
    case 'G': case 'g':
        go_to_line(v.screen, settings, state);
        break;
    case 'H': case 'h':
        if (v.book.prefix.definitions_offset != 0 && state.screen_word_count > 0)
            show_hypertext_words(v, state);
        break;
    case 'M': case 'm':
        ++state.status_choice;
        // With printing the choice goes 1, 2, 1; without it the choice falls back to 1 at once, so
        // the second text with its print keys never appears.
        if (!printing || state.status_choice == 3)
            state.status_choice = 1;
        break;
    case 'P': case 'p':
        if (printing)
            print_screen(v.printer, v.lines, settings, v.screen, state.top_line, state.bottom_line);
        break;
    case key::alt_p:
        if (printing)
            print_all(v.printer, v.lines, settings, v.screen);
        break;
    case key::alt_d:
        if (printing)
            print_to_disk(v.lines, settings, v.screen, v.printer.file_form(), &v.book.file);
        break;
    case key::f1:
        show_help(v.screen, v.book.header);
        break;
    case key::alt_f:
        // An empty std::function throws when called, so the key does nothing where the run offers
        // no such search.
        if (v.find_in_book) {
            state.quit_requested = v.find_in_book();
            state.redraw_requested = true;
        }
        break;
    case key::esc: case 'Q': case 'q': case key::mouse_right:
        state.quit_requested = true;
        break;
    default:
        break;
    }
}

void pass(const ViewerContext& v, ViewerState& state)
{
    const ChapterSettings& s = v.book.settings;
    set_colours(v.screen, s.text_fg, s.text_bg);
    state.search_line = state.top_line;
    clamp_top_line(v.lines.line_count, state);
    // Lines about to be drawn must be stored first, for instance when the chapter opens far from
    // its start.
    if (state.bottom_line > lines_stored(v.book, v.lines))
        finish_chapter_decoding(v.book);
    if (state.top_line != state.last_drawn_top || state.redraw_requested) {
        redraw_text(v, state);
        // Changes only with a redraw: a hit found by the last key sets it, and the next redraw
        // without a new hit clears it.
        state.hit_on_screen = state.hit_just_shown;
    }
    state.hit_just_shown = false;
    write_status_line(v.screen, s, v.lines.line_count, state);
    // The rest of the chapter is decoded once its first screen is on the terminal, before
    // any key is read.
    if (v.book.rest_decoder) {
        v.screen.present();
        finish_chapter_decoding(v.book);
    }
    // These requests last for one drawing. They are cleared after it and before the key is
    // handled, so whatever the key sets survives until the next pass.
    state.search_note = {};
    state.hit_column = 0;
    state.redraw_requested = false;
    state.last_drawn_top = state.top_line;
    act_on(v, state, v.screen.get_key());
}

// enter clears quit_requested, so at least one pass runs. The state is new for each call; only the
// top line outlives it, through the positions.
ViewerExit view(const ViewerContext& v, const ViewerStart* start)
{
    ViewerState state;
    enter(v, state, start);
    while (!state.quit_requested)
        pass(v, state);
    if (v.book.settings.positions_enabled) {
        v.positions.set(v.book.current_chapter, state.top_line);
        save_positions(v.positions);
    }
    return state.exit;
}

} // namespace

ViewerExit view_chapter(const ViewerContext& v) { return view(v, nullptr); }

// The pointer is used only during the call, so a temporary start is fine.
ViewerExit view_chapter(const ViewerContext& v, const ViewerStart& start) { return view(v, &start); }

} // namespace octavo
