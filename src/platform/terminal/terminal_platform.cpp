// The terminal platform's life: taking the terminal, lending it to children, giving it back.
#include "platform/terminal/terminal_platform.h"
#include "platform/terminal/terminal_platform_impl.h"
#include "platform/terminal/crash_restore.h"
#include "platform/terminal/input_decoder.h"
#include "platform/terminal/terminfo_entry.h"
#include "platform/wait_end.h"

#include <curses.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>

namespace octavo {

std::unique_ptr<Platform> make_terminal_platform(const std::string& program_name)
{
    try {
        return std::make_unique<terminal::TerminalPlatform>();
    } catch (const std::runtime_error& e) {
        // Nothing has been drawn and no mode changed: a plain message is all there is to do.
        std::fprintf(stderr, "%s: %s\n", program_name.c_str(), e.what());
        std::exit(1);
    }
}

namespace terminal {

uint64_t monotonic_ns()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<uint64_t>(t.tv_sec) * 1'000'000'000u + static_cast<uint64_t>(t.tv_nsec);
}

namespace {

// What giving the terminal back sends, for a death in which that cannot run: attributes
// off, the keypad and mouse back to normal, the cursor shown, the normal screen.
std::string crash_reset_text()
{
    std::string text;
    for (const char* name : {"sgr0", "rmkx", "cnorm", "rmcup"})
        text += terminfo_text(name);
    // xterm's mouse modes, which the terminal's own strings switch on, and bracketed paste.
    text += "\x1b[?1000l\x1b[?1002l\x1b[?1006l";
    text += paste_mode_text(false);
    return text;
}

} // namespace

TerminalPlatform::TerminalPlatform()
{
    // Keys come from standard input only: a pipe there is not taken for the keyboard. The
    // modes read from it are the test of a terminal there.
    have_start_modes_ = tcgetattr(STDIN_FILENO, &start_modes_) == 0;
    const bool output_terminal = isatty(STDOUT_FILENO) == 1;
    if (!have_start_modes_ && output_terminal)
        throw std::runtime_error("standard input is not a terminal; --text writes the book out.");
    if (!have_start_modes_ || !output_terminal)
        throw std::runtime_error("the reader needs a terminal for its input and output.");
    // Ours before any mode changes: a signal from here on ends the run through its exit,
    // which gives the terminal back.
    signals_.install();
    // No locale is loaded: the frames carry their own UTF-8 and the input splitter reads it.
    if (!load_terminfo(nullptr, STDOUT_FILENO)) {
        const char* term = std::getenv("TERM");
        if (term == nullptr || *term == '\0')
            throw std::runtime_error("cannot use this terminal: TERM is not set.");
        if (const int error = terminfo_open_error(); error != 0)
            throw std::runtime_error(std::string("cannot read this terminal's description (TERM=") + term +
                                     "): " + std::strerror(error) + ".");
        throw std::runtime_error(std::string("cannot use this terminal (TERM=") + term + ").");
    }
    have_terminfo_ = true;
    // NO_COLOR, set and not empty, asks every program for no colour.
    const char* no_colour = std::getenv("NO_COLOR");
    const auto [cols, rows] = terminal_size(STDOUT_FILENO);
    // Before the modes: a terminal the frames cannot use is refused with the terminal as found.
    presenter_.start(STDOUT_FILENO, no_colour == nullptr || *no_colour == '\0', cols, rows);
    set_program_modes();
    active_ = true;
    presenter_.enter(true);
    enable_mouse();
    set_bracketed_paste(true);
    arm_crash_restore(have_start_modes_ ? &start_modes_ : nullptr, crash_reset_text().c_str());
    set_wait_end_check({[this] { return termination_noted(); }, [this] { raise_break_if_typed(); }});
    start_ns_ = monotonic_ns();
}

TerminalPlatform::~TerminalPlatform()
{
    set_wait_end_check({});
    restore_video();
    if (have_terminfo_)
        free_terminfo();
}

termios program_modes_from(const termios& start)
{
    termios modes = start;
    // Every byte as it is typed, Ctrl-C, Ctrl-Z and Ctrl-S among them, nothing echoed, and
    // Enter as the CR it is.
    modes.c_iflag &= ~static_cast<tcflag_t>(IXON | BRKINT | PARMRK | ICRNL);
    modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | ISIG | IEXTEN);
    // An interrupt typed does not throw away the input and output queued before it.
    modes.c_lflag |= NOFLSH;
    // The frames move the cursor themselves: every byte goes out as written, whatever the
    // terminal was set to make of line feeds, returns, tabs or small letters.
    modes.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    // Reads take what is there and never wait: the waiting is poll's.
    modes.c_cc[VMIN] = 0;
    modes.c_cc[VTIME] = 0;
    return modes;
}

void TerminalPlatform::set_program_modes()
{
    if (!have_start_modes_)
        return;
    program_modes_ = program_modes_from(start_modes_);
    tcsetattr(STDIN_FILENO, TCSADRAIN, &program_modes_);
}

void TerminalPlatform::enable_mouse()
{
    // Presses are reported as they come; the input decoder reads the reports.
    presenter_.send_with_next(mouse_mode_text(true));
}

void TerminalPlatform::disable_mouse() { presenter_.send_with_next(mouse_mode_text(false)); }

void TerminalPlatform::set_bracketed_paste(bool on)
{
    presenter_.send_with_next(paste_mode_text(on));
}

void TerminalPlatform::take_terminal_size()
{
    const auto [cols, rows] = terminal_size(STDOUT_FILENO);
    presenter_.resized(cols, rows);
}

void TerminalPlatform::present(const VideoMemory& video, const CursorState& cursor)
{
    if (!active_)
        return;
    presenter_.present(video, cursor);
}

void TerminalPlatform::release_terminal()
{
    if (!active_)
        return;
    disable_mouse();
    set_bracketed_paste(false);
    presenter_.leave();
    if (have_start_modes_)
        tcsetattr(STDIN_FILENO, TCSADRAIN, &start_modes_);
    console_font_.restore(STDOUT_FILENO);
    // The handlers stay: a child starts with every signal at its default anyway, and a
    // SIGTERM or SIGHUP while the terminal is lent (the reader's heap swapped out, say)
    // must still end the reader through its exit procedures.
    active_ = false;
    presenter_.invalidate();
}

void TerminalPlatform::reclaim_terminal()
{
    if (active_ || restored_)
        return;
    signals_.install();
    if (have_start_modes_)
        tcsetattr(STDIN_FILENO, TCSADRAIN, &program_modes_);
    presenter_.enter(false);
    // Not while a question shows a book's command: a stop there must not bring it back.
    if (!book_font_off_)
        console_font_.reload(STDOUT_FILENO);
    active_ = true;
    enable_mouse();
    set_bracketed_paste(true);
    in_paste_ = false; // whatever the child read of a paste is not ours to finish
    take_terminal_size();
}

void TerminalPlatform::suspend()
{
    release_terminal();
    stop_process();
    reclaim_terminal();
    presenter_.redraw();
}

void TerminalPlatform::restore_video()
{
    if (restored_)
        return;
    restored_ = true;
    if (active_) {
        active_ = false;
        try {
            disable_mouse();
            set_bracketed_paste(false);
            if (termination_noted() != 0)
                end_presenting();
            presenter_.leave();
        } catch (const std::bad_alloc&) {
            // The way back is built for this terminal in memory that has run out: the reset
            // made at the start puts back what matters.
            write_crash_reset();
        }
    }
    signals_.uninstall();
    disarm_crash_restore();
    console_font_.restore(STDOUT_FILENO);
    // An end asked does not wait for the output to drain: a terminal that takes nothing
    // would hold it up. A second signal may interrupt the drain; the modes must come back
    // all the same.
    const int when = presenter_.ending() || termination_noted() != 0 ? TCSANOW : TCSADRAIN;
    if (have_start_modes_)
        for (int tries = 0; tcsetattr(STDIN_FILENO, when, &start_modes_) != 0 && errno == EINTR && tries < 5; ++tries) {
        }
}

void TerminalPlatform::end_presenting()
{
    // The wake-up of the signal that asked for the end is taken: only another one cuts the
    // last wait on the terminal short.
    signals_.drain_wake_fd();
    presenter_.end_soon(signals_.wake_fd());
}

uint32_t TerminalPlatform::ticks()
{
    const uint64_t ns = monotonic_ns() - start_ns_;
    return static_cast<uint32_t>(ns / 1'000'000u * 182u / 10'000u);
}

uint64_t TerminalPlatform::milliseconds() { return (monotonic_ns() - start_ns_) / 1'000'000u; }

} // namespace terminal
} // namespace octavo
