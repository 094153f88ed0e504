// The viewer's status line on row 25: two texts of 80 characters and the position field.
#pragma once

#include <string>
#include <string_view>

#include "book/book.h"
#include "screen/screen.h"

namespace octavo {

struct ViewerState;

// Status text 1 or 2; the first depends on whether the chapter may be printed.
std::string_view status_text(bool print_enabled, int choice);
// "top/count", cut to the 12 columns from column 7.
std::string position_field(int top_line, int line_count);
// Row 25: the chosen text, then the position field over its blanks, then a search note
// over the key names.
void write_status_line(Screen& screen, const ChapterSettings& settings, int line_count, const ViewerState& state);

} // namespace octavo
