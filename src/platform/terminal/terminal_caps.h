// A terminal's capabilities as the frame encoder sends them, and their reading from the
// terminal's terminfo entry.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/terminal/colours.h"

namespace octavo::terminal {

class CapCache;
struct TerminalCaps;

// The strings made from a terminal's capabilities as its frames need them, kept for the
// frames after; a copy of the capabilities starts with none, as they may then change.
class CapCacheSlot {
public:
    CapCacheSlot();
    ~CapCacheSlot();
    CapCacheSlot(const CapCacheSlot&);
    CapCacheSlot& operator=(const CapCacheSlot&);
    CapCache& of(const TerminalCaps& caps) const;

private:
    mutable std::unique_ptr<CapCache> cache_;
};

// What the encoder may send, as the terminal's own capability strings with the parameters
// filled in. Rows and columns are 0-based here, as terminfo counts them. An empty function
// or string: the terminal lacks it.
struct TerminalCaps {
    ColourDepth depth = ColourDepth::none;
    std::function<std::string(int row, int col)> cursor_address;
    std::function<std::string(int row)> row_address;          // keeps the column
    std::function<std::string(int col)> column_address;       // keeps the row
    std::function<std::string(int count)> column_forward;
    std::function<std::string(int top, int bottom)> scroll_region;
    std::function<std::string(int colour)> foreground;
    std::function<std::string(int colour)> background;
    std::string scroll_forward;   // at the region's bottom row: its rows move up one
    std::string scroll_reverse;   // at the region's top row: its rows move down one
    std::string reset_attributes;
    std::string bold, blink, reverse;
    std::string reverse_off;      // ends reverse video alone; empty: only a full reset does
    std::string clear_screen;     // also homes the cursor
    std::string clear_to_line_end;
    std::string carriage_return = "\r";
    std::string cursor_home;      // to the top left cell
    std::string cursor_left;      // one column left, never from the first column
    std::string cursor_up;        // one row up; stops at the scrolling region's top row
    std::string cursor_invisible, cursor_visible;
    bool reverse_with_colour = true;   // reverse video mixes with colours (terminfo's ncv allows it)
    bool erases_in_background = false; // erased and scrolled-in cells take the current background
    bool last_cell_safe = false;       // writing the bottom-right cell does not scroll the screen
    CapCacheSlot strings;
};

// The capabilities of the terminal whose terminfo entry was loaded last. Throws
// std::runtime_error when the terminal cannot address its cursor.
TerminalCaps terminfo_caps(ColourDepth depth);

} // namespace octavo::terminal
