// The viewer's help window (F1).
#include "screen/message_bar.h"
#include "viewer/viewer.h"

namespace octavo {

void show_help(Screen& screen, const BookHeader& header)
{
    static constexpr std::string_view rows[] = {
        "Quit              -   Q",
        "Scroll            -   \x18\x19 PgUp PgDn Home End",
        "HyperText         -   H      [if visible]",
        "Goto Line#        -   G",
        "Find              -   F",
        "Find Next         -   N",
        "Print Screen      -   P      [if enabled]",
        "Print All         -   Alt-P  [if enabled]",
        "Print to Disk     -   Alt-D  [if enabled]",
        "More Information  -   M",
    };
    const int fg = header.help_fg;
    const int bg = header.help_bg;
    screen.open_window(17, 7, 63, 18, fg, bg, 2);
    int row = 8;
    for (const std::string_view text : rows)
        screen.write_at(19, row++, fg, bg, text);
    wait_key(screen);
    screen.close_window();
}

} // namespace octavo
