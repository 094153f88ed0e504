// Fault handlers that restore the terminal with async-signal-safe calls only.
#include "platform/terminal/crash_restore.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace octavo::terminal {

namespace {

constexpr std::array<int, 5> faults = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
std::array<struct sigaction, faults.size()> previous{};
volatile sig_atomic_t armed = 0;
termios saved_modes{};
bool have_modes = false;
std::array<char, 256> reset_text{};
size_t reset_length = 0;

void on_fault(int signo)
{
    if (armed) {
        armed = 0;
        if (have_modes)
            tcsetattr(STDIN_FILENO, TCSANOW, &saved_modes);
        [[maybe_unused]] const ssize_t n = write(STDOUT_FILENO, reset_text.data(), reset_length);
    }
    // The handler of before (the default, or a sanitizer's) now deals with the fault: a real
    // fault happens again on return, a raised signal is raised again.
    for (size_t i = 0; i < faults.size(); ++i)
        if (faults[i] == signo)
            sigaction(signo, &previous[i], nullptr);
    if (signo == SIGABRT)
        raise(signo);
}

} // namespace

void arm_crash_restore(const termios* modes, const char* reset)
{
    have_modes = modes != nullptr;
    if (have_modes)
        saved_modes = *modes;
    reset_length = std::min(std::strlen(reset), reset_text.size());
    std::memcpy(reset_text.data(), reset, reset_length);
    if (!armed) {
        struct sigaction action {};
        action.sa_handler = on_fault;
        sigemptyset(&action.sa_mask);
        for (size_t i = 0; i < faults.size(); ++i)
            sigaction(faults[i], &action, &previous[i]);
    }
    armed = 1;
}

void write_crash_reset()
{
    if (!armed)
        return;
    [[maybe_unused]] const ssize_t n = write(STDOUT_FILENO, reset_text.data(), reset_length);
}

void disarm_crash_restore()
{
    if (!armed)
        return;
    armed = 0;
    for (size_t i = 0; i < faults.size(); ++i)
        sigaction(faults[i], &previous[i], nullptr);
}

} // namespace octavo::terminal
