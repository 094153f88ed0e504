// Signal handlers that set flags and wake the input loop through a self-pipe.
#include "platform/terminal/signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace octavo::terminal {

namespace {

volatile sig_atomic_t got_interrupt = 0;
volatile sig_atomic_t got_terminate = 0;
volatile sig_atomic_t got_stop = 0;
volatile sig_atomic_t got_continue = 0;
volatile sig_atomic_t got_resize = 0;
int pipe_fds[2] = {-1, -1};

constexpr std::array<int, 7> handled = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGCONT, SIGWINCH};
std::array<struct sigaction, handled.size()> found{};
struct sigaction found_file_size {};

void note(int signo)
{
    const int saved_errno = errno;
    switch (signo) {
    case SIGINT: got_interrupt = 1; break;
    case SIGTSTP: got_stop = 1; break;
    case SIGCONT: got_continue = 1; break;
    case SIGWINCH: got_resize = 1; break;
    default: got_terminate = signo; break;
    }
    if (pipe_fds[1] >= 0) {
        const char byte = 0;
        [[maybe_unused]] const ssize_t n = write(pipe_fds[1], &byte, 1);
    }
    errno = saved_errno;
}

// Ctrl-\ typed while a child has the terminal is the child's alone: the terminal sends it
// to both. A SIGQUIT that a process sends still ends the reader.
void note_sent_quit(int signo, siginfo_t* info, void*)
{
    if (info != nullptr && info->si_code == SI_KERNEL)
        return;
    note(signo);
}

} // namespace

struct sigaction SignalHandlers::quit_while_child_runs()
{
    struct sigaction action {};
    action.sa_sigaction = note_sent_quit;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    struct sigaction before {};
    sigaction(SIGQUIT, &action, &before);
    return before;
}

SignalHandlers::SignalHandlers()
{
    if (pipe_fds[0] < 0 && pipe2(pipe_fds, O_NONBLOCK | O_CLOEXEC) != 0)
        pipe_fds[0] = pipe_fds[1] = -1;
}

SignalHandlers::~SignalHandlers() { uninstall(); }

void SignalHandlers::install()
{
    if (installed_)
        return;
    struct sigaction action {};
    action.sa_handler = note;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < handled.size(); ++i) {
        // A call that an end of the run interrupts is not taken up again: it returns, and
        // its caller looks at the flags. Stops, resumes and resizes end no call.
        const bool ends_run = handled[i] == SIGINT || handled[i] == SIGTERM || handled[i] == SIGHUP ||
                              handled[i] == SIGQUIT;
        action.sa_flags = ends_run ? 0 : SA_RESTART;
        sigaction(handled[i], &action, &found[i]);
    }
    // Past a file-size limit a write then fails (EFBIG) and is reported as any failed
    // write, instead of the signal killing the reader with the terminal in its modes.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGXFSZ, &ignore, &found_file_size);
    installed_ = true;
}

void SignalHandlers::uninstall()
{
    if (!installed_)
        return;
    for (size_t i = 0; i < handled.size(); ++i)
        sigaction(handled[i], &found[i], nullptr);
    sigaction(SIGXFSZ, &found_file_size, nullptr);
    installed_ = false;
}

int SignalHandlers::wake_fd() const { return pipe_fds[0]; }

bool SignalHandlers::pending() const
{
    return got_interrupt || got_terminate || got_stop || got_continue || got_resize;
}

int SignalHandlers::termination() const { return got_terminate; }

bool SignalHandlers::take_resize()
{
    if (!got_resize)
        return false;
    got_resize = 0;
    return true;
}

bool SignalHandlers::take_interrupt()
{
    if (!got_interrupt)
        return false;
    got_interrupt = 0;
    return true;
}

void SignalHandlers::drain_wake_fd()
{
    if (pipe_fds[0] >= 0) {
        std::array<char, 64> drain{};
        while (read(pipe_fds[0], drain.data(), drain.size()) > 0) {
        }
    }
}

SignalFlags SignalHandlers::take()
{
    drain_wake_fd();
    SignalFlags flags;
    flags.interrupt = got_interrupt != 0;
    flags.terminate = got_terminate;
    flags.stop = got_stop != 0;
    flags.resumed = got_continue != 0;
    flags.resized = got_resize != 0;
    got_interrupt = 0;
    got_terminate = 0;
    got_stop = 0;
    got_continue = 0;
    got_resize = 0;
    return flags;
}

void stop_process()
{
    struct sigaction dfl {};
    struct sigaction ours {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(SIGTSTP, &dfl, &ours);
    // The whole process group, as the terminal's own Ctrl-Z would: a shell waits on the
    // job, not on this process alone.
    kill(0, SIGTSTP);
    // Continued: the handler of before (ours, when installed) comes back.
    sigaction(SIGTSTP, &ours, nullptr);
}

} // namespace octavo::terminal
