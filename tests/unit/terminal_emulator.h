// A small terminal emulator for the frame encoder's tests: it plays the bytes a terminal
// gets and tells what every cell shows, in the way xterm combines attributes and in the way
// the Linux console does.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/terminal/colours.h"

namespace octavo::terminal::emulated {

// The order in which a terminal applies bold and reverse video to a cell's colours.
enum class Order {
    // Bold brightens the foreground colour it was given, then reverse video swaps: the
    // brightness lands on the background shown.
    xterm,
    // Reverse video swaps first, then bold brightens the foreground shown (the console
    // keeps its bright and blink bits in place when it swaps the colour nibbles).
    linux_console,
};
constexpr std::array<Order, 2> both_orders = {Order::xterm, Order::linux_console};
const char* name_of(Order order);

// Colours of a look: palette entries 0..255, or the terminal's own colours.
constexpr int default_fg = -1, default_bg = -2;
constexpr int bright_default_fg = -3, bright_default_bg = -4; // either brightened by bold

// What a cell shows: its colours as palette entries, and whether its glyph blinks.
struct Look {
    int fg = default_fg, bg = default_bg;
    bool blink = false;
    bool operator==(const Look&) const = default;
};
std::string describe(const Look& look);

// Just the sequences that the terminfo entries of xterm, screen, tmux, rxvt, the Linux
// console and vt100 use for what the encoder sends. Codes beyond eight colours (90..97,
// 100..107, 38;5;N, 48;5;N) are taken as the palette entries they name, in either order:
// the Linux console's own entry has eight colours, and only there is it modelled as it is.
class Emulator {
public:
    // Background colour erase; without it, erased cells take the terminal's own colours.
    bool erases_in_background = true;
    // Writing the last column wraps at once (in the bottom right corner: scrolls), as older
    // terminals do, instead of waiting at the margin.
    bool wraps_at_once = false;

    struct Pen {
        int fg = default_fg, bg = default_bg;
        bool bold = false, blink = false, reverse = false;
    };
    struct Glyph {
        char32_t ch = U'?';
        Pen pen;
    };

    // A terminal of cols x rows cells; the reader's screen size unless said.
    explicit Emulator(int cols = screen_cols, int rows = screen_rows);
    void play(const std::string& bytes);

    const Glyph& at(int col, int row) const { return grid_[row - 1][col - 1]; }
    Look look(int col, int row, Order order) const { return look_of(at(col, row).pen, order); }
    static Look look_of(const Pen& pen, Order order);
    int cols() const { return cols_; }
    int rows() const { return rows_; }
    int row() const { return row_ + 1; }
    int col() const { return col_ + 1; }
    bool cursor_visible() const { return cursor_visible_; }

private:
    size_t escape(const std::string& s, size_t i);
    void sgr(const std::vector<int>& p);
    Glyph blank() const;
    void line_feed();
    void scroll_up();
    void scroll_down();
    void print(char32_t c);

    std::vector<std::vector<Glyph>> grid_;
    Pen pen_;
    int cols_, rows_;
    int row_ = 0, col_ = 0, top_ = 0, bottom_;
    bool pending_ = false;
    bool cursor_visible_ = true;
};

// The look a cell of DOS attribute `attr` should have on a terminal of `depth`.
Look wanted_look(ColourDepth depth, uint8_t attr);

// Every cell shows its glyph and its look (a blank only its background) under both orders,
// and no cell's pen depends on the order: at a colour depth no reverse video together with
// bold, blink or a bright colour number. Where the last cell scrolls the screen, the
// encoder leaves it alone: `skip_last_cell`.
// In a larger terminal the screen stands with its top left cell after `col_offset` columns
// and `row_offset` rows.
void expect_shows(const Emulator& t, const VideoMemory& v, ColourDepth depth, const std::string& when,
                  bool skip_last_cell = false, int col_offset = 0, int row_offset = 0);
// Every cell outside the screen so placed is blank in the terminal's own background.
void expect_plain_margins(const Emulator& t, int col_offset, int row_offset, const std::string& when);

} // namespace octavo::terminal::emulated
