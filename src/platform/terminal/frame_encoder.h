// Turns a change of video memory into the fewest terminal bytes: changed cells only, the
// terminal's own scrolling where a scroll is cheaper, attributes switched only when they differ.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/platform.h"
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

// The capabilities of an ANSI (xterm-like) terminal: for tests and benchmarks.
TerminalCaps ansi_caps(ColourDepth depth);

// What the terminal shows, as far as the encoder knows it.
struct TerminalModel {
    VideoMemory cells;
    std::array<std::bitset<screen_cols>, screen_rows> known; // by row, cells whose content the terminal surely shows
    bool valid = false;              // false: nothing is known, clear the screen first
    int row = -1, col = -1;          // the terminal's cursor (1-based); -1: unknown
    int attr = -1;                   // the attribute whose look is in force; -1: unknown
    bool pen_reversed = false;       // that look made by reverse video on swapped colours
    int region_top = -1, region_bottom = -1; // the scrolling region; -1: unknown
    int cursor_visible = -1;         // 0, 1; -1: unknown
    // Each row's look hash, kept from frame to frame so that finding a scroll compares
    // hashes; 0: to be worked out from `cells`. Made for a screen with colours or without.
    std::array<uint64_t, screen_rows> row_hash{};
    bool hashed_in_colour = false;
};

// The bytes that bring the terminal from `model` to `next` with the cursor placed as
// `cursor` says; `model` then describes the terminal after those bytes.
std::string encode_frame(const TerminalCaps& caps, TerminalModel& model, const VideoMemory& next,
                         const CursorState& cursor);
// The same into `out`, whose room is used again from frame to frame.
void encode_frame(const TerminalCaps& caps, TerminalModel& model, const VideoMemory& next, const CursorState& cursor,
                  std::string& out);

// The capabilities for the screen standing with its top left cell at the 0-based terminal
// cell (`col_offset`, `row_offset`) of a larger terminal: addresses, regions and the return
// to column 1 moved there. In a terminal `wider` than the screen, no erase to the line's end
// and no scrolling, which would reach into the margins, and the last cell is safe. The
// terminal needs a column address or a column move for a `col_offset`; the frame that comes
// first must find its cells unknown, never clear the terminal itself.
TerminalCaps caps_at_origin(const TerminalCaps& caps, int col_offset, int row_offset, bool wider);

// The bytes that give the terminal back in a plain state: attributes reset, all its
// `terminal_rows` as scrolling region, the cursor shown. `model` forgets the screen.
std::string encode_release(const TerminalCaps& caps, TerminalModel& model, int terminal_rows);

} // namespace octavo::terminal
