// Cursor moves: the shortest bytes that take the terminal's cursor to a cell.
#pragma once

#include <cstddef>
#include <string>

#include "platform/terminal/cap_cache.h"
#include "platform/terminal/frame_encoder.h"

namespace octavo::terminal {

// The shortest bytes from where `model` has the cursor to `row`, `col` (1-based), appended to
// `out`; a full address where that position is unknown.
void append_cursor_move(const TerminalCaps& caps, CapCache& strings, const TerminalModel& model, int row, int col,
                        std::string& out);

// How many bytes that move takes.
size_t cursor_move_size(const TerminalCaps& caps, CapCache& strings, const TerminalModel& model, int row, int col);

} // namespace octavo::terminal
