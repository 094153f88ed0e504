// The resume question.
#include "viewer/resume_prompt.h"

namespace octavo {

// Only y takes the stored line; any other answer leaves top_line as passed in. The window covers
// rows 10 to 12, framing the question on row 11.
int16_t resume_prompt(Screen& screen, int16_t stored_top_line, int16_t top_line)
{
    screen.clear_screen();
    screen.hide_cursor();
    screen.open_window(12, 10, 69, 12, 14, 1, 2);
    screen.write_at(14, 11, 14, 1, "You have already started this Chapter. Resume (y/n) ?");
    if (screen.get_answer("yn") == 'y')
        top_line = stored_top_line;
    screen.close_window();
    return top_line;
}

} // namespace octavo
