// The chapter viewer: scrolling, status line, keys and the help window.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "base/heap.h"
#include "book/book.h"
#include "book/font.h"
#include "book/line_table.h"
#include "book/positions.h"
#include "launcher/launcher.h"
#include "menus/pick_list.h"
#include "printing/printer.h"
#include "screen/screen.h"
#include "viewer/draw_line.h"

namespace octavo {

// The chapters next to this one that `]` and `[` may open instead of going back to a list.
struct ChapterSteps {
    bool next = false;
    bool previous = false;
};

// How the viewer was left.
enum class ViewerExit : uint8_t {
    quit,              // Esc, Q, the right button, or a find in book that left the chapter
    next_chapter,      // `]` where steps.next
    previous_chapter,  // `[` where steps.previous
};

// The rows of text above the status line.
constexpr int text_rows = 24;

// What the viewer works on while one chapter is shown, lent by the run that owns it.
struct ViewerContext {
    Screen& screen;
    Heap& heap;                      // the definitions index while H is open
    Book& book;                      // the chapter's settings, help colours, definitions
    const LineTable& lines;
    ReadingPositions& positions;     // read when the chapter opens, set when it is left
    PickListSettings& pick_list;     // the word list's look
    Printer& printer;
    const SwapHooks& swap_hooks;     // for the programs that definitions run
    const FontState& font;           // loaded again after a definition
    // Alt-F, the search of the whole book, when the run offers it; true when the chapter
    // is to be left afterwards.
    std::function<bool()> find_in_book = {};
    ChapterSteps steps = {};          // none unless the chapter was opened from the menu
};

// Where a chapter opens instead of at its start or its stored position: a find hit.
struct ViewerStart {
    int16_t top_line = 1;
    int16_t hit_column = 0;          // as after F: the match highlighted on the first screen
    std::string hit_text;
    std::string find_text;           // what N looks for next
};

// A hypertext word of the screen: what the lookup takes (back-quotes kept) and where its
// link colours are drawn, from first to last column.
struct ScreenWord {
    std::string word;
    int row = 0;
    int first_col = 0;
    int last_col = 0;
};

struct ViewerState {
    int16_t top_line = 1;            // chapter line on row 1
    int16_t bottom_line = 0;         // last line shown
    int16_t window_height = 24;      // 24, or line_count when smaller
    int16_t last_drawn_top = 0;      // top_line of the last full redraw; 0: none yet
    int16_t search_line = 0;         // where find next starts; after a hit, the hit's line
    int16_t hit_line = 0;            // the line of the last hit
    bool hit_just_shown = false;     // the last key found a hit
    bool hit_on_screen = false;      // the last redraw highlighted it, and none has followed
    int16_t hit_column = 0;          // screen column of the find highlight; 0: none
    std::string find_text;           // up to 255 characters; empty: no search made
    std::string search_text;         // the last text of / and ?, which Enter alone repeats
    std::string_view search_note;    // "Not found" or "Search wrapped" until the next key
    std::string hit_text;            // the matched characters as they stand in the line
    uint8_t status_choice = 1;       // 1 or 2
    bool redraw_requested = false;
    bool quit_requested = false;
    ViewerExit exit = ViewerExit::quit;
    std::array<ScreenWord, 50> screen_words; // hypertext words of this screen, drawing order, from [0]
    uint8_t screen_word_count = 0;
    bool words_listed = false;       // H has shown its list since the words were drawn
    int16_t definition_index = 0;    // entry of the last hypertext lookup; 0: none
    RenderState render;              // the renderer's colour between characters
};

// Shows the current chapter until it is left; its top line is kept where positions are on.
ViewerExit view_chapter(const ViewerContext& v);
// The same from `start`, without the resume question.
ViewerExit view_chapter(const ViewerContext& v, const ViewerStart& start);
// The help window in the book's help colours.
void show_help(Screen& screen, const BookHeader& header);

} // namespace octavo
