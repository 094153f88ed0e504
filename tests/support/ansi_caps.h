// The capabilities of an ANSI (xterm-like) terminal, written out: the frame encoder's tests
// and benchmarks run on them without a terminfo entry.
#pragma once

#include "platform/terminal/terminal_caps.h"

namespace octavo::terminal {

TerminalCaps ansi_caps(ColourDepth depth);

} // namespace octavo::terminal
