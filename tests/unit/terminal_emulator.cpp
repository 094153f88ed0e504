// The test emulator: ANSI sequences into a grid of glyphs and pens, pens into looks.
#include "terminal_emulator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "format/cp437.h"

namespace octavo::terminal::emulated {

const char* name_of(Order order) { return order == Order::xterm ? "xterm" : "Linux console"; }

// Turns a look into words for failure messages. The terminal's own colours have special values and
// are named first; other values are printed as colour numbers.
std::string describe(const Look& look)
{
    const auto colour = [](int c) {
        switch (c) {
        case default_fg: return std::string("default fg");
        case default_bg: return std::string("default bg");
        case bright_default_fg: return std::string("bright default fg");
        case bright_default_bg: return std::string("bright default bg");
        default: return std::to_string(c);
        }
    };
    return colour(look.fg) + " on " + colour(look.bg) + (look.blink ? ", blinking" : "");
}

// The scrolling region is kept as rows counted from 0 with both ends included, and starts out as
// the whole screen.
Emulator::Emulator(int cols, int rows) : cols_(cols), rows_(rows), bottom_(rows - 1)
{
    grid_.assign(static_cast<size_t>(rows), std::vector<Glyph>(static_cast<size_t>(cols)));
}

// The cursor, pen and region carry over from call to call, but a half-read sequence does not: each
// call must hold whole escape sequences and whole characters.
void Emulator::play(const std::string& bytes)
{
    size_t i = 0;
    while (i < bytes.size()) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b == 0x1b) {
            i = escape(bytes, i + 1);
        } else if (b == '\r') {
            col_ = 0, pending_ = false, ++i;
        } else if (b == '\n') {
            // Moves down only; the column stays until a carriage return.
            line_feed(), ++i;
        } else if (b == '\b') {
            EXPECT_GT(col_, 0) << "backspace in the first column";
            col_ = std::max(0, col_ - 1), pending_ = false, ++i;
        } else if (b == 0x0f) {
            ++i; // shift in: the usual character set, part of some resets
        } else {
            // A failed ASSERT returns from play, so the rest of the bytes is not played.
            ASSERT_GE(b, 0x20) << "control byte " << int(b) << " on the wire";
            // Moves i past the character it decodes; nothing else in this branch does.
            const auto c = utf8_decode(bytes, i);
            ASSERT_TRUE(c.has_value());
            print(*c);
        }
    }
}

// Takes the index just after the escape byte and returns the index just after the sequence. It
// uses EXPECT throughout because ASSERT works only in functions that return void.
size_t Emulator::escape(const std::string& s, size_t i)
{
    if (s.compare(i, 2, "(B") == 0)
        return i + 2;
    // Reverse line feed: on the region's top row the region scrolls down, elsewhere the cursor
    // goes up and stops at row 0.
    if (s[i] == 'M') {
        if (row_ == top_)
            scroll_down();
        else if (row_ > 0)
            --row_;
        pending_ = false;
        return i + 1;
    }
    EXPECT_EQ(s[i], '[') << "unknown escape";
    ++i;
    const bool priv = s[i] == '?';
    if (priv)
        ++i;
    // Numbers between semicolons, with an omitted one read as 0: ";5" gives 0 and 5.
    std::vector<int> p;
    std::string num;
    bool have = false;
    while (i < s.size() && (isdigit(static_cast<unsigned char>(s[i])) || s[i] == ';')) {
        if (s[i] == ';') {
            p.push_back(have ? std::stoi(num) : 0);
            num.clear(), have = false;
        } else {
            num += s[i], have = true;
        }
        ++i;
    }
    // The last number has no semicolon after it and is stored here. So p holds at least one entry,
    // which p[0] and p.back() below rely on.
    p.push_back(have ? std::stoi(num) : 0);
    const char f = s[i];
    // A parameter that is absent or 0 takes the default, so a bare "H" goes to the home position.
    const auto arg = [&](size_t k, int dflt) { return k < p.size() && p[k] != 0 ? p[k] : dflt; };
    // Any of these sequences cancels a waiting wrap, even a change of attributes: the next glyph
    // then overwrites the last column.
    pending_ = false;
    if (priv) {
        // Cursor shape and blinking (?12, and the console's ?1c, ?0c) change no cell.
        if (p.back() == 25 && (f == 'h' || f == 'l'))
            cursor_visible_ = f == 'h';
    } else if (f == 'h' || f == 'l') {
        // Modes such as screen's 34 (a steady cursor) change no cell.
    } else if (f == 'H') {
        // Positions count from 1 on the wire and from 0 in the grid: "5;10" becomes row 4, column
        // 9.
        row_ = arg(0, 1) - 1, col_ = arg(1, 1) - 1;
    } else if (f == 'A') {
        // Up, but not past the region's top from inside it.
        row_ = std::max(row_ >= top_ ? top_ : 0, row_ - arg(0, 1));
    } else if (f == 'd') {
        row_ = arg(0, 1) - 1;
    } else if (f == 'G') {
        col_ = arg(0, 1) - 1;
    } else if (f == 'C') {
        col_ = std::min(cols_ - 1, col_ + arg(0, 1));
    } else if (f == 'r') {
        // "1;24" becomes rows 0 to 23; without a second number the region reaches the last row.
        top_ = arg(0, 1) - 1, bottom_ = arg(1, rows_) - 1;
        // Setting the region sends the cursor home, so whoever sets it must place the cursor again
        // before writing.
        row_ = col_ = 0;
    } else if (f == 'J') {
        // 2: all of it; 0: from the cursor on (from the home position, all of it too).
        EXPECT_TRUE(p[0] == 2 || p[0] == 0) << "erase " << p[0];
        // Cells are numbered row by row. On 80 columns, row 2 and column 5 make 165, which the
        // loop splits again into 165 / 80 = 2 and 165 % 80 = 5.
        const int from = p[0] == 2 ? 0 : row_ * cols_ + col_;
        for (int k = from; k < rows_ * cols_; ++k)
            grid_[k / cols_][k % cols_] = blank();
    } else if (f == 'K') {
        for (int c = col_; c < cols_; ++c)
            grid_[row_][c] = blank();
    } else if (f == 'm') {
        sgr(p);
    } else {
        ADD_FAILURE() << "unknown sequence ending in " << f;
    }
    return i + 1;
}

// Applies the numbers from left to right, so a 0 wipes only what came before it. A number not
// listed, such as 22 or 39, fails the test.
void Emulator::sgr(const std::vector<int>& p)
{
    for (size_t k = 0; k < p.size(); ++k) {
        const int v = p[k];
        if (v == 0)
            pen_ = Pen{};
        else if (v == 1)
            pen_.bold = true;
        else if (v == 5)
            pen_.blink = true;
        else if (v == 7)
            pen_.reverse = true;
        else if (v == 27)
            pen_.reverse = false;
        else if (v >= 30 && v <= 37)
            pen_.fg = v - 30;
        else if (v >= 90 && v <= 97)
            pen_.fg = v - 90 + 8;
        else if (v >= 40 && v <= 47)
            pen_.bg = v - 40;
        else if (v >= 100 && v <= 107)
            pen_.bg = v - 100 + 8;
        else if ((v == 38 || v == 48) && k + 2 < p.size() && p[k + 1] == 5)
            (v == 38 ? pen_.fg : pen_.bg) = p[k + 2], k += 2;
        else
            ADD_FAILURE() << "unknown attribute " << v;
    }
}

// Erasing under reverse video differs between terminals: the encoder must not do it.
Emulator::Glyph Emulator::blank() const
{
    // Reports and carries on, since a glyph must be returned in any case.
    EXPECT_FALSE(pen_.reverse) << "erase under reverse video";
    Glyph g{U' ', Pen{}};
    // Of the pen only the background reaches an erased cell, and that only on terminals that erase
    // in it.
    g.pen.bg = erases_in_background ? pen_.bg : default_bg;
    return g;
}

// Scrolls only from the region's bottom row. Below the region the cursor moves down and stops at
// the last row of the screen.
void Emulator::line_feed()
{
    pending_ = false;
    if (row_ == bottom_)
        scroll_up();
    else if (row_ < rows_ - 1)
        ++row_;
}

void Emulator::scroll_up()
{
    // From the top down, so that each row is copied before it is overwritten.
    for (int r = top_; r < bottom_; ++r)
        grid_[r] = grid_[r + 1];
    grid_[bottom_].assign(cols_, blank());
}

void Emulator::scroll_down()
{
    // From the bottom up; the other direction would spread the top row over the whole region.
    for (int r = bottom_; r > top_; --r)
        grid_[r] = grid_[r - 1];
    grid_[top_].assign(cols_, blank());
}

void Emulator::print(char32_t c)
{
    // A glyph in the last column leaves the cursor there, and only the next one wraps. On 80
    // columns the 80th glyph scrolls nothing; the 81st goes to the start of the next row.
    if (pending_) {
        col_ = 0;
        line_feed();
    }
    grid_[row_][col_] = Glyph{c, pen_};
    if (col_ < cols_ - 1)
        ++col_;
    else if (!wraps_at_once)
        pending_ = true;
    else
        col_ = 0, line_feed(); // in the bottom right corner this scrolls the screen
}

namespace {

// Bold on one of the eight colours, or on a terminal's own colour, shows its bright half.
int brightened(int colour)
{
    // Colour 3 becomes 11. Numbers from 8 up are returned unchanged.
    if (colour >= 0 && colour < 8)
        return colour + 8;
    if (colour == default_fg)
        return bright_default_fg;
    if (colour == default_bg)
        return bright_default_bg;
    return colour;
}

bool is_bright_number(int colour) { return colour >= 8 && colour < 16; }

} // namespace

// The two orders differ only when bold meets reverse video. For bold, reversed 7 on 1, xterm
// brightens first and shows 1 on 15; the Linux console swaps first and shows 9 on 7.
Look Emulator::look_of(const Pen& pen, Order order)
{
    Look look{pen.fg, pen.bg, pen.blink};
    if (order == Order::xterm && pen.bold)
        look.fg = brightened(look.fg);
    if (pen.reverse)
        std::swap(look.fg, look.bg);
    if (order == Order::linux_console && pen.bold)
        look.fg = brightened(look.fg);
    return look;
}

Look wanted_look(ColourDepth depth, uint8_t attr)
{
    // The low four bits are the foreground, the next three the background and the top bit
    // blinking: 0x9E is 14 on 1, blinking.
    const int fg = attr & 15, bg = (attr >> 4) & 7;
    const bool blink = (attr & 0x80) != 0;
    switch (depth) {
    // The numbers themselves decide here: 0x70 has background 7 above foreground 0 and is wanted
    // reversed, while 0x17 is wanted plain.
    case ColourDepth::none:
        // A light background reads as reverse video, a bright foreground as bold.
        if (bg > fg)
            return {default_bg, default_fg, blink};
        return {(fg & 8) != 0 ? bright_default_fg : default_fg, default_bg, blink};
    case ColourDepth::xterm256: return {xterm256_colour(fg), xterm256_colour(bg), blink};
    case ColourDepth::sixteen:
    case ColourDepth::eight: break;
    }
    // Eight colours show the bright half by bold, sixteen by its own numbers: the same entries.
    return {ansi_colour(fg) + ((fg & 8) != 0 ? 8 : 0), ansi_colour(bg), blink};
}

// Compares the whole of video memory with the grid, shifted by the offsets, and stops at the first
// cell that differs. Positions count from 1, as in video memory.
void expect_shows(const Emulator& t, const VideoMemory& v, ColourDepth depth, const std::string& when,
                  bool skip_last_cell, int col_offset, int row_offset)
{
    for (int row = 1; row <= screen_rows; ++row)
        for (int col = 1; col <= screen_cols; ++col) {
            if (skip_last_cell && row == screen_rows && col == screen_cols)
                continue;
            const Cell cell = v.at(col, row);
            const Emulator::Glyph& g = t.at(col + col_offset, row + row_offset);
            char32_t want = cp437_to_unicode(cell.ch);
            // Codes that map to control characters are expected as a space, since no control byte
            // may be printed.
            if (want < 0x20 || want == 0x7F)
                want = U' ';
            const bool blank = want == U' ' || want == 0xA0;
            SCOPED_TRACE(when + ": cell " + std::to_string(col) + "," + std::to_string(row));
            ASSERT_EQ(g.ch, want);
            // Monochrome terminals are exempt: reverse video together with bold or blink is not
            // refused there.
            if (depth != ColourDepth::none && g.pen.reverse) {
                ASSERT_FALSE(g.pen.bold || g.pen.blink || is_bright_number(g.pen.fg) || is_bright_number(g.pen.bg))
                    << "reverse video with bold, blink or a bright colour: terminals show that differently";
            }
            const Look wanted = wanted_look(depth, cell.attr);
            for (const Order order : both_orders) {
                const Look shown = t.look(col + col_offset, row + row_offset, order);
                SCOPED_TRACE(std::string(name_of(order)) + " shows " + describe(shown) + ", wanted " +
                             describe(wanted));
                ASSERT_EQ(shown.bg, wanted.bg);
                // A blank shows only its background; on a monochrome terminal reverse video
                // and bold are its look too.
                if (blank && depth != ColourDepth::none)
                    continue;
                ASSERT_EQ(shown.fg, wanted.fg);
                // On a blank there is nothing to see blinking, so that difference is let through.
                if (!blank) {
                    ASSERT_EQ(shown.blink, wanted.blink);
                }
            }
        }
}

void expect_plain_margins(const Emulator& t, int col_offset, int row_offset, const std::string& when)
{
    for (int row = 1; row <= t.rows(); ++row)
        for (int col = 1; col <= t.cols(); ++col) {
            // An offset of 10 makes column 11 the first one of the screen; both ends of the range
            // belong to it.
            const bool on_screen = col > col_offset && col <= col_offset + screen_cols && row > row_offset &&
                                   row <= row_offset + screen_rows;
            if (on_screen)
                continue;
            SCOPED_TRACE(when + ": margin cell " + std::to_string(col) + "," + std::to_string(row));
            ASSERT_EQ(t.at(col, row).ch, U' ');
            // Only the background is compared, as a space shows no foreground.
            for (const Order order : both_orders)
                ASSERT_EQ(t.look(col, row, order).bg, default_bg);
        }
}

} // namespace octavo::terminal::emulated
