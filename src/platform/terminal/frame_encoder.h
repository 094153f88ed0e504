// Turns a change of video memory into the fewest terminal bytes: changed cells only, the
// terminal's own scrolling where a scroll is cheaper, attributes switched only when they differ.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <string>

#include "platform/platform.h"
#include "platform/terminal/terminal_caps.h"

namespace octavo::terminal {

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
