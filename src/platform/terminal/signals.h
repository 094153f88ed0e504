// The reader's signal handlers: they only note the signal; the input loop acts on it.
#pragma once

#include <csignal>

namespace octavo::terminal {

// What arrived since the last look. Each field is set by a handler and cleared by take().
struct SignalFlags {
    bool interrupt = false; // SIGINT
    int terminate = 0;      // SIGTERM, SIGHUP or SIGQUIT: the signal number
    bool stop = false;      // SIGTSTP
    bool resumed = false;   // SIGCONT
    bool resized = false;   // SIGWINCH
};

class SignalHandlers {
public:
    SignalHandlers();
    ~SignalHandlers();
    SignalHandlers(const SignalHandlers&) = delete;
    SignalHandlers& operator=(const SignalHandlers&) = delete;

    // Puts the reader's handlers in place, keeping the ones found for uninstall().
    void install();
    // The handlers found at install() again (for a child program, and at the end).
    void uninstall();
    bool installed() const { return installed_; }

    // A descriptor that becomes readable when a signal arrives, for poll().
    int wake_fd() const;
    // The flags noted so far, clearing them and draining the wake-up pipe.
    SignalFlags take();
    // True when a signal is noted and not yet taken.
    bool pending() const;
    // The termination signal noted and not yet taken (0: none); it stays noted.
    int termination() const;
    // True when SIGINT was noted since the last look; only that flag is cleared.
    bool take_interrupt();
    // The same for SIGWINCH.
    bool take_resize();
    // Empties the wake-up pipe and leaves every flag noted.
    void drain_wake_fd();
    // While a child runs: a SIGQUIT typed at the terminal is left to the child, one sent by
    // a process is noted as a termination. The action it replaces, to be put back.
    static struct sigaction quit_while_child_runs();

private:
    bool installed_ = false;
};

// Stops the process as the default SIGTSTP action would, returning once it is continued.
void stop_process();

} // namespace octavo::terminal
