// The viewer's help window (F1).
#include <iterator>

#include "screen/message_bar.h"
#include "viewer/viewer.h"

namespace octavo {

// Shows the viewer's key list in a framed window in the book's help colours, and holds it there
// until wait_key returns.
void show_help(Screen& screen, const BookHeader& header)
{
    static constexpr std::string_view rows[] = {
        "Quit              -   Q Esc  or the right button",
        "Scroll            -   \x18\x19 PgUp PgDn Home End  j k Space b",
        "HyperText         -   H      [if visible]  or click it",
        "Goto Line#        -   G",
        "Find              -   F      / ?  from the screen, wraps",
        "Find Next         -   N      Enter at / ?  repeats it",
        "Find in the Book  -   Alt-F",
        "Next/Prev Chapter -   ] [    [from the menu]",
        "Print Screen      -   P      [if enabled]",
        "Print All         -   Alt-P  [if enabled]",
        "Print to Disk     -   Alt-D  [if enabled]",
        "More Information  -   M",
    };
    const int fg = header.help_fg;
    const int bg = header.help_bg;
    // A row for each command, wide enough for the keys beside it, centred as before.
    constexpr int top = 7;
    // The bottom edge follows the number of rows: 12 rows give a frame from row 7 to row 20 with
    // text on rows 8 to 19. Another entry moves the bottom down by one, but the width is fixed, so
    // a text starting at column 12 has to end by column 69.
    screen.open_window(10, top, 70, top + static_cast<int>(std::size(rows)) + 1, fg, bg, 2);
    int row = top + 1;
    for (const std::string_view text : rows)
        screen.write_at(12, row++, fg, bg, text);
    wait_key(screen);
    screen.close_window();
}

} // namespace octavo
