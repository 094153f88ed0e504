// The frame encoder's capabilities read from the terminal's terminfo entry.
#pragma once

#include "platform/terminal/frame_encoder.h"

namespace octavo::terminal {

// The capabilities of the terminal curses was started on. Throws std::runtime_error when
// the terminal cannot address its cursor.
TerminalCaps terminfo_caps(ColourDepth depth);

} // namespace octavo::terminal
