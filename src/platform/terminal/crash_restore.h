// The terminal put back even when the program dies of a fault (SIGSEGV, SIGABRT, ...).
#pragma once

#include <termios.h>

namespace octavo::terminal {

// Arms the fault handlers: on a fatal signal they set the terminal modes back to `modes`
// and write `reset` (leave the alternate screen, show the cursor, mouse reporting off),
// then let the signal take its course. Both are copied.
void arm_crash_restore(const termios* modes, const char* reset);
// Writes the armed reset now, for a restore that cannot make its own (no memory left).
void write_crash_reset();
// After a normal restore there is nothing left to put back.
void disarm_crash_restore();

} // namespace octavo::terminal
