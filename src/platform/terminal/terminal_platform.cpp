// The terminal platform's life: taking the terminal, lending it to children, giving it back.
#include "platform/terminal/terminal_platform.h"
#include "platform/terminal/terminal_platform_impl.h"
#include "platform/terminal/crash_restore.h"
#include "platform/terminal/input_decoder.h"
#include "platform/wait_end.h"

#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// The terminal's own strings for bracketed paste where terminfo has them, else xterm's where
// the terminal reports the mouse as xterm does (it speaks xterm's modes); nothing elsewhere.
std::string bracketed_paste_text(bool on)
{
    const char* own = tigetstr(on ? "BE" : "BD");
    if (own != nullptr && own != reinterpret_cast<char*>(-1))
        return own;
    const char* mouse = tigetstr("kmous");
    if (mouse == nullptr || mouse == reinterpret_cast<char*>(-1))
        return {};
    return on ? "\x1b[?2004h" : "\x1b[?2004l";
}

// What endwin would send, for a death in which endwin cannot run: attributes off, the
// keypad and mouse back to normal, the cursor shown, the normal screen.
std::string crash_reset_text()
{
    std::string text;
    for (const char* name : {"sgr0", "rmkx", "cnorm", "rmcup"}) {
        const char* s = tigetstr(name);
        if (s != nullptr && s != reinterpret_cast<char*>(-1))
            text += s;
    }
    // xterm's mouse modes, which ncurses switches on through its own strings, and
    // bracketed paste.
    text += "\x1b[?1000l\x1b[?1002l\x1b[?1006l";
    text += bracketed_paste_text(false);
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
    // Ours before curses starts: curses then leaves the signals it sees handled alone, so
    // each one is set once.
    signals_.install();
    // No locale is loaded: the frames carry their own UTF-8, the input splitter reads it, and
    // curses draws only a notice in ASCII.
    screen_ = newterm(nullptr, stdout, stdin);
    if (screen_ == nullptr) {
        const char* term = std::getenv("TERM");
        throw std::runtime_error(std::string("cannot use this terminal (TERM=") +
                                 (term != nullptr ? term : "") + ").");
    }
    set_term(screen_);
    active_ = true;
    raw();
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    keypad(stdscr, TRUE); // the terminal sends the keys its entry names
    // Reads take what is there and never wait: the waiting is poll's.
    termios modes{};
    if (tcgetattr(STDIN_FILENO, &modes) == 0) {
        modes.c_cc[VMIN] = 0;
        modes.c_cc[VTIME] = 0;
        tcsetattr(STDIN_FILENO, TCSANOW, &modes);
        def_prog_mode();
    }
    nodelay(stdscr, TRUE);
    // The presenter writes the frames and does its own scrolling; curses draws only the
    // small-terminal notice, which never scrolls.
    scrollok(stdscr, FALSE);
    // NO_COLOR, set and not empty, asks every program for no colour.
    const char* no_colour = std::getenv("NO_COLOR");
    presenter_.start(stdout, no_colour == nullptr || *no_colour == '\0');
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
    if (screen_ != nullptr)
        delscreen(screen_);
}

void TerminalPlatform::enable_mouse()
{
    mouseinterval(0); // presses at once, not held back to tell clicks apart
    mouse_ = mousemask(BUTTON1_PRESSED | BUTTON3_PRESSED | BUTTON4_PRESSED | BUTTON5_PRESSED, nullptr) != 0;
}

void TerminalPlatform::set_bracketed_paste(bool on)
{
    const std::string text = bracketed_paste_text(on);
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(STDOUT_FILENO, text.data() + done, text.size() - done);
        if (n <= 0 && errno != EINTR)
            return;
        if (n > 0)
            done += static_cast<size_t>(n);
    }
}

void TerminalPlatform::take_terminal_size()
{
    winsize ws{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0)
        presenter_.resized(ws.ws_col, ws.ws_row);
    else
        presenter_.invalidate();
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
    presenter_.leave();
    mousemask(0, nullptr);
    set_bracketed_paste(false);
    endwin();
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
    reset_prog_mode();
    // curses comes back to its own mode only with a refresh: that is what enters the
    // alternate screen and keypad mode again, and without it curses would take itself
    // for still ended, and its ending would never leave them.
    clearok(curscr, TRUE);
    doupdate();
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
        presenter_.leave();
        mousemask(0, nullptr);
        set_bracketed_paste(false);
        curs_set(1);
        endwin();
        active_ = false;
    }
    signals_.uninstall();
    disarm_crash_restore();
    console_font_.restore(STDOUT_FILENO);
    // A second signal may interrupt the drain; the modes must come back all the same.
    if (have_start_modes_)
        for (int tries = 0; tcsetattr(STDIN_FILENO, TCSADRAIN, &start_modes_) != 0 && errno == EINTR && tries < 5; ++tries) {
        }
}

uint32_t TerminalPlatform::ticks()
{
    const uint64_t ns = monotonic_ns() - start_ns_;
    return static_cast<uint32_t>(ns / 1'000'000u * 182u / 10'000u);
}

} // namespace terminal
} // namespace octavo
