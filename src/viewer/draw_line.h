// Drawing one marked-up chapter line: emphasis, the hypertext word, literal lines and the
// find highlight.
#pragma once

#include <string>
#include <string_view>

namespace octavo {

struct Reader;
struct ViewerState;

// Markup characters of chapter lines.
constexpr char emphasis_mark = '`';
constexpr char word_mark = '|';
constexpr std::string_view literal_mark = "~|";

// The longest hypertext word: its two bars stand at most this far apart, plus one.
constexpr int max_word_length = 30;

// Draws chapter line n on row n - top_line + 1 over all 80 columns, and appends the line's
// hypertext word, if any, to state.screen_words (from index 0, in drawing order).
void draw_line(Reader& r, ViewerState& state, int n);

// Back-quotes among positions 1..k of a line: the columns they would have taken.
int emphasis_marks_before(std::string_view line, int k);

} // namespace octavo
