// Drawing one marked-up chapter line: emphasis, the hypertext word, literal lines and the
// find highlight.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "book/book.h"
#include "book/line_table.h"
#include "format/markup.h"
#include "screen/screen.h"

namespace octavo {

struct ViewerState;

// The renderer's state between characters: emphasis switches the foreground.
struct RenderState {
    uint8_t fg = 7;
    bool emphasis_on = false;
};

// Draws chapter line n on row n - top_line + 1 over all 80 columns, and appends the line's
// hypertext word, if any, with its columns to state.screen_words (from index 0, in drawing
// order).
void draw_line(Screen& screen, const LineTable& lines, const ChapterSettings& settings, ViewerState& state, int n);

// Back-quotes among positions 1..k of a line: the columns they would have taken.
int emphasis_marks_before(std::string_view line, int k);

} // namespace octavo
