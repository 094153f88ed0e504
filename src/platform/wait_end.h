// How a wait of the platform learns that the run is to end: every wait that may last (a
// printer that takes nothing, a spooler, a child program, a file that is slow to come) looks
// here between its slices, so that none outlasts a termination signal or the break key.
#pragma once

#include <functional>

namespace octavo {

// Throws Terminated when a termination signal has been noted, or the break as run-time
// error 255 when Ctrl-C was pressed meanwhile; returns when the wait may go on.
void end_wait_if_asked();

// The termination signal noted and not yet acted on (0: none), for a wait that must wind
// down first (a child is given the signal before the reader ends).
int termination_asked();

// The check the terminal side puts in place for the run (nothing: waits never end early,
// as in a headless run). `termination` reports the noted signal; `check` may throw.
struct WaitEndCheck {
    std::function<int()> termination;
    std::function<void()> check;
};
void set_wait_end_check(WaitEndCheck check);

} // namespace octavo
