// "Run this program (y/n) ?": a book's program runs only when the reader says so, since
// it is code that came with the book.
#include "launcher/confirm_program.h"

#include <algorithm>

namespace octavo {

namespace {

constexpr int left = 12, right = 69, top = 10;
constexpr int text_col = left + 2;
constexpr int text_width = right - 1 - text_col; // one blank before the frame
constexpr int fg = 14, bg = 1, frame_style = 2;

} // namespace

bool confirm_program(Screen& screen, std::string_view command)
{
    const int command_rows = std::max<int>(1, static_cast<int>((command.size() + text_width - 1) / text_width));
    const int question_row = top + 1 + command_rows;
    screen.hide_cursor();
    screen.open_window(left, top, right, question_row + 1, fg, bg, frame_style);
    // The bytes go into video memory as they are: a control character shows as its glyph.
    for (int i = 0; i < command_rows; ++i) {
        const size_t from = static_cast<size_t>(i) * text_width;
        if (from < command.size())
            screen.write_at(text_col, top + 1 + i, fg, bg, command.substr(from, text_width));
    }
    screen.write_at(text_col, question_row, fg, bg, "Run this program (y/n) ?");
    // Only a key pressed once the question shows may let the program run.
    const bool run = screen.get_answer("yn") == 'y';
    screen.close_window();
    return run;
}

} // namespace octavo
