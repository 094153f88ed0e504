// Capability strings from terminfo, with their parameters filled in by tiparm or, in the
// plain decimal form, without it.
#include "platform/terminal/terminal_caps.h"
#include "platform/terminal/decimal_caps.h"
#include "platform/terminal/terminfo_entry.h"

#include <curses.h>

#include <stdexcept>
#include <string>

namespace octavo::terminal {

namespace {

// A string capability, or nothing when the terminal lacks it.
std::string text_cap(const char* name) { return terminfo_text(name); }

bool flag_cap(const char* name) { return tigetflag(name) > 0; }

// Whether an end of standout ends reverse video and nothing else: ESC [ 27 m.
bool ends_reverse_alone(const std::string& rmso) { return rmso == "\x1b[27m"; }

std::function<std::string(int)> with_one(const char* name)
{
    std::string cap = text_cap(name);
    if (cap.empty())
        return {};
    if (auto decimal = DecimalCap::parse(cap))
        return [decimal = std::move(*decimal)](int a) { return decimal.fill(a); };
    return [cap](int a) {
        const char* s = tiparm(cap.c_str(), a);
        return s != nullptr ? without_padding(s) : std::string();
    };
}

std::function<std::string(int, int)> with_two(const char* name)
{
    std::string cap = text_cap(name);
    if (cap.empty())
        return {};
    if (auto decimal = DecimalCap::parse(cap))
        return [decimal = std::move(*decimal)](int a, int b) { return decimal.fill(a, b); };
    return [cap](int a, int b) {
        const char* s = tiparm(cap.c_str(), a, b);
        return s != nullptr ? without_padding(s) : std::string();
    };
}

} // namespace

TerminalCaps terminfo_caps(ColourDepth depth)
{
    TerminalCaps c;
    c.depth = depth;
    c.cursor_address = with_two("cup");
    if (!c.cursor_address)
        throw std::runtime_error("Octavo needs a terminal that can move its cursor.");
    c.row_address = with_one("vpa");
    c.column_address = with_one("hpa");
    c.column_forward = with_one("cuf");
    c.scroll_region = with_two("csr");
    if (depth != ColourDepth::none) {
        c.foreground = with_one("setaf");
        c.background = with_one("setab");
    }
    c.scroll_forward = text_cap("ind");
    c.scroll_reverse = text_cap("ri");
    c.reset_attributes = text_cap("sgr0");
    c.bold = text_cap("bold");
    c.blink = text_cap("blink");
    c.reverse = text_cap("rev");
    // Standout is reverse video on most terminals; then its end ends reverse alone, unless
    // it is a full reset (vt100's ESC [ m), which would take bold and blink with it.
    if (!c.reverse.empty() && text_cap("smso") == c.reverse && ends_reverse_alone(text_cap("rmso")))
        c.reverse_off = text_cap("rmso");
    c.clear_screen = text_cap("clear");
    c.clear_to_line_end = text_cap("el");
    const std::string cr = text_cap("cr");
    c.carriage_return = cr.empty() ? "\r" : cr;
    c.cursor_home = text_cap("home");
    c.cursor_left = text_cap("cub1");
    c.cursor_up = text_cap("cuu1");
    c.cursor_invisible = text_cap("civis");
    c.cursor_visible = text_cap("cnorm");
    // no_color_video: attributes that do not mix with colours; some entries (putty-256color
    // among them) name reverse video there.
    constexpr int ncv_reverse = 4;
    const int ncv = tigetnum("ncv");
    c.reverse_with_colour = ncv < 0 || (ncv & ncv_reverse) == 0;
    c.erases_in_background = flag_cap("bce");
    c.last_cell_safe = !flag_cap("am") || flag_cap("xenl");
    return c;
}

} // namespace octavo::terminal
