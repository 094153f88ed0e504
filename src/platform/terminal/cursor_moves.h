// Cursor moves: the shortest bytes that take the terminal's cursor to a cell.
#pragma once

#include <string>

#include "platform/terminal/frame_encoder.h"

namespace octavo::terminal {

// The shortest bytes from where `model` has the cursor to `row`, `col` (1-based); a full
// address where that position is unknown.
std::string cursor_move(const TerminalCaps& caps, const TerminalModel& model, int row, int col);

} // namespace octavo::terminal
