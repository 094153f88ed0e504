// Cursor moves: the shortest bytes that take the terminal's cursor to a cell.
#pragma once

#include <cstddef>
#include <string>

#include "platform/terminal/cap_cache.h"
#include "platform/terminal/frame_encoder.h"

namespace octavo::terminal {

// Whether the terminal's scroll forward is a line feed, which moves the cursor a row down
// where it does not scroll (a terminal that adds the return leaves it in the first column).
inline bool line_feed_steps(const TerminalCaps& caps) { return caps.scroll_forward == "\n"; }

// A line feed out of 1-based `row` steps down one row anywhere but the region's bottom row
// (`region_bottom`, -1 where not known): there it scrolls.
inline bool line_feed_safe_from(int row, int region_bottom)
{
    return row > 0 && region_bottom > 0 && row != region_bottom && row < screen_rows;
}

// One row up out of 1-based `row` stays in the region: never from its top row
// (`region_top`, -1 where not known), where the terminal would not move.
inline bool step_up_safe_from(int row, int region_top) { return row > 1 && region_top > 0 && row != region_top; }

// The shortest bytes from where `model` has the cursor to `row`, `col` (1-based), appended to
// `out`; a full address where that position is unknown.
void append_cursor_move(const TerminalCaps& caps, CapCache& strings, const TerminalModel& model, int row, int col,
                        std::string& out);

// How many bytes that move takes.
size_t cursor_move_size(const TerminalCaps& caps, CapCache& strings, const TerminalModel& model, int row, int col);

} // namespace octavo::terminal
