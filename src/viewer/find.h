// Find, find next and go to line: the viewer commands that move the window by content or
// by number.
#pragma once

#include "book/book.h"
#include "book/line_table.h"
#include "screen/screen.h"

namespace octavo {

struct ViewerState;

// Asks for a text on row 25, keeps it as find_text, and searches from search_line.
void find(Screen& screen, const ChapterSettings& settings, const LineTable& lines, ViewerState& state);
// Searches find_text from search_line to the last line; a hit sets top_line, search_line,
// hit_column and hit_text, no hit changes nothing.
void find_next(const LineTable& lines, ViewerState& state);
enum class SearchWay : uint8_t { forward, backward };

// / and ?: asks for a text (Enter alone: the last one again) and searches from the line
// after (or before) the top line shown, or the hit while it stands highlighted, round the
// whole chapter; a hit is shown as after F.
// search_note says "Search wrapped" when the hit lies past an end, "Not found" when there
// is none.
void search_from_screen(Screen& screen, const ChapterSettings& settings, const LineTable& lines, ViewerState& state,
                        SearchWay way);
// Asks for a line number and makes it the top line when it reads as one; the text area is
// redrawn either way.
void go_to_line(Screen& screen, const ChapterSettings& settings, ViewerState& state);

} // namespace octavo
