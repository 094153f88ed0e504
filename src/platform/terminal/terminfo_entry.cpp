// The terminfo entry through libtinfo alone: no curses screen is ever made.
#include "platform/terminal/terminfo_entry.h"

#include <curses.h>
#include <term.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace octavo::terminal {

namespace {

bool present(const char* s) { return s != nullptr && s != reinterpret_cast<const char*>(-1); }

bool has_text(const char* name) { return present(tigetstr(name)); }

// A positive count from the environment, or 0.
int environment_count(const char* name)
{
    const char* s = std::getenv(name);
    if (s == nullptr || *s == '\0')
        return 0;
    char* end = nullptr;
    const long n = std::strtol(s, &end, 10);
    return *end == '\0' && n > 0 && n <= INT_MAX ? static_cast<int>(n) : 0;
}

} // namespace

bool load_terminfo(const char* term, int fd)
{
    int err = 0;
    return setupterm(term, fd, &err) == OK;
}

int terminfo_open_error()
{
    // The library checks that an entry's file is readable before it opens it, so an open
    // that then fails fails for the process, not the file: any open shows it.
    const int fd = open("/", O_PATH | O_CLOEXEC);
    if (fd < 0)
        return errno;
    close(fd);
    return 0;
}

void free_terminfo()
{
    if (cur_term != nullptr)
        del_curterm(cur_term);
}

std::string without_padding(std::string s)
{
    for (size_t at = s.find("$<"); at != std::string::npos; at = s.find("$<", at)) {
        const size_t end = s.find('>', at);
        if (end == std::string::npos)
            break;
        s.erase(at, end - at + 1);
    }
    return s;
}

std::string terminfo_text(const char* name)
{
    const char* s = tigetstr(name);
    return present(s) ? without_padding(s) : std::string();
}

std::string terminfo_with(const char* name, int a)
{
    const std::string cap = terminfo_text(name);
    const char* s = cap.empty() ? nullptr : tiparm(cap.c_str(), a);
    return s != nullptr ? without_padding(s) : std::string();
}

std::string terminfo_with(const char* name, int a, int b)
{
    const std::string cap = terminfo_text(name);
    const char* s = cap.empty() ? nullptr : tiparm(cap.c_str(), a, b);
    return s != nullptr ? without_padding(s) : std::string();
}

ColourDepth terminfo_colour_depth()
{
    // The frames set each cell's foreground and background by number; an entry's pairs are
    // for a library that keeps colour pairs, which the reader never makes.
    if (!has_text("setaf") || !has_text("setab"))
        return ColourDepth::none;
    const int colours = tigetnum("colors");
    if (colours >= 256)
        return ColourDepth::xterm256;
    if (colours >= 16)
        return ColourDepth::sixteen;
    if (colours >= 8)
        return ColourDepth::eight;
    return ColourDepth::none;
}

std::pair<int, int> terminal_size(int fd)
{
    winsize ws{};
    int cols = 0;
    int rows = 0;
    if (ioctl(fd, TIOCGWINSZ, &ws) == 0) {
        cols = ws.ws_col;
        rows = ws.ws_row;
    }
    if (cols <= 0)
        cols = environment_count("COLUMNS");
    if (rows <= 0)
        rows = environment_count("LINES");
    if (cols <= 0)
        cols = tigetnum("cols") > 0 ? tigetnum("cols") : 0;
    if (rows <= 0)
        rows = tigetnum("lines") > 0 ? tigetnum("lines") : 0;
    return {cols, rows};
}

std::string mouse_mode_text(bool on)
{
    // The entry's own switch where it has one (xterm's names the SGR reports with it).
    const std::string own = terminfo_with("XM", on ? 1 : 0);
    if (!own.empty())
        return own;
    // Otherwise the xterm modes for a terminal that sends xterm's reports: the SGR form
    // where its mouse key is the SGR report's start, else the original press reports.
    const char* mouse = tigetstr("kmous");
    if (!present(mouse))
        return {};
    const bool sgr = std::string(mouse) == "\x1b[<";
    return std::string(sgr ? "\x1b[?1006;1000" : "\x1b[?1000") + (on ? "h" : "l");
}

std::string paste_mode_text(bool on)
{
    if (std::string own = terminfo_text(on ? "BE" : "BD"); !own.empty())
        return own;
    if (!has_text("kmous"))
        return {};
    return on ? "\x1b[?2004h" : "\x1b[?2004l";
}

} // namespace octavo::terminal
