// The capabilities of an ANSI (xterm-like) terminal, written out for tests and benchmarks.
#include "support/ansi_caps.h"

#include <cstdio>
#include <string>

namespace octavo::terminal {

TerminalCaps ansi_caps(ColourDepth depth)
{
    TerminalCaps c;
    c.depth = depth;
    // The lambdas below hold this helper by value, since they live on in the returned capabilities
    // after this function has ended.
    const auto num = [](const char* fmt, int n) {
        char buf[32];
        std::snprintf(buf, sizeof buf, fmt, n);
        return std::string(buf);
    };
    // Rows and columns count from 0 here and from 1 in the sequences: row 0, column 0 gives 1;1.
    c.cursor_address = [](int row, int col) {
        return "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(col + 1) + "H";
    };
    c.row_address = [num](int row) { return num("\x1b[%dd", row + 1); };
    c.column_address = [num](int col) { return num("\x1b[%dG", col + 1); };
    c.column_forward = [num](int n) { return num("\x1b[%dC", n); };
    c.scroll_region = [](int top, int bottom) {
        return "\x1b[" + std::to_string(top + 1) + ";" + std::to_string(bottom + 1) + "r";
    };
    c.foreground = [num](int n) {
        // Three ranges: colour 3 gives 33, colour 9 gives 91, and colour 200 takes the indexed
        // form 38;5;200. The depth plays no part in the choice.
        return n < 8 ? num("\x1b[3%dm", n) : n < 16 ? num("\x1b[9%dm", n - 8) : num("\x1b[38;5;%dm", n);
    };
    c.background = [num](int n) {
        // As for the foreground, ten higher: colour 9 gives 101.
        return n < 8 ? num("\x1b[4%dm", n) : n < 16 ? num("\x1b[10%dm", n - 8) : num("\x1b[48;5;%dm", n);
    };
    // A line feed scrolls up only from the bottom row of the scroll region, and its reverse
    // scrolls down only from the top row.
    c.scroll_forward = "\n";
    c.scroll_reverse = "\x1bM";
    c.reset_attributes = "\x1b(B\x1b[m";
    c.bold = "\x1b[1m";
    c.blink = "\x1b[5m";
    c.reverse = "\x1b[7m";
    c.reverse_off = "\x1b[27m";
    c.clear_screen = "\x1b[H\x1b[2J";
    c.cursor_home = "\x1b[H";
    c.cursor_left = "\b";
    c.cursor_up = "\x1b[A";
    c.clear_to_line_end = "\x1b[K";
    c.cursor_invisible = "\x1b[?25l";
    c.cursor_visible = "\x1b[?12l\x1b[?25h";
    c.erases_in_background = true;
    c.last_cell_safe = true;
    return c;
}

} // namespace octavo::terminal
