// The viewer's help window (F1).
#include "screen/message_bar.h"
#include "viewer/viewer.h"

namespace octavo {

void show_help(Screen& screen, const BookHeader& header)
{
    static constexpr std::string_view rows[] = {
        "Quit              -   Q      ] [  next, previous chapter",
        "Scroll            -   \x18\x19 PgUp PgDn Home End  j k Space b",
        "HyperText         -   H      [if visible]  or click it",
        "Goto Line#        -   G",
        "Find              -   F      / ?  from the screen, wraps",
        "Find Next         -   N      Enter at / ?  repeats it",
        "Print Screen      -   P      [if enabled]",
        "Print All         -   Alt-P  [if enabled]",
        "Print to Disk     -   Alt-D  [if enabled]",
        "More Information  -   M",
    };
    const int fg = header.help_fg;
    const int bg = header.help_bg;
    // Ten rows, wide enough for the keys beside each command, centred as before.
    screen.open_window(10, 7, 70, 18, fg, bg, 2);
    int row = 8;
    for (const std::string_view text : rows)
        screen.write_at(12, row++, fg, bg, text);
    wait_key(screen);
    screen.close_window();
}

} // namespace octavo
