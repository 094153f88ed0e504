// Sends video memory to the terminal: CP437 glyphs, DOS colours, only what changed.
#include "platform/terminal/presenter.h"

#include <curses.h>

#include "services/cp437.h"

namespace octavo::terminal {

std::string small_terminal_notice(int cols, int rows)
{
    return "Octavo needs a terminal of at least 80x25 (now " + std::to_string(cols) + "x" +
           std::to_string(rows) + ").";
}

void Presenter::resized(int cols, int rows)
{
    // ncurses cannot hold a screen of no cells; a 0x0 terminal simply gets nothing.
    if (cols > 0 && rows > 0)
        resize_term(rows, cols);
    cols_ = cols;
    rows_ = rows;
    valid_ = false;
}

void Presenter::start()
{
    getmaxyx(stdscr, rows_, cols_);
    depth_ = ColourDepth::none;
    if (!has_colors() || start_color() == ERR)
        return;
    if (COLORS >= 256)
        depth_ = ColourDepth::xterm256;
    else if (COLORS >= 16)
        depth_ = ColourDepth::sixteen;
    else if (COLORS >= 8)
        depth_ = ColourDepth::eight;
    if (depth_ == ColourDepth::sixteen || depth_ == ColourDepth::xterm256)
        if (COLOR_PAIRS < pairs_needed(depth_))
            depth_ = ColourDepth::eight;
    if (depth_ == ColourDepth::eight && COLOR_PAIRS < pairs_needed(depth_)) {
        depth_ = ColourDepth::none;
        return;
    }
    const bool eight = depth_ == ColourDepth::eight;
    if (grey_on_black_is_pair_0(depth_))
        assume_default_colors(terminal_colour(depth_, 7, true).number, terminal_colour(depth_, 0, false).number);
    else
        use_default_colors();
    for (int bg = 0; bg < 8; ++bg)
        for (int fg = 0; fg < (eight ? 8 : 16); ++fg) {
            const auto attr = static_cast<uint8_t>(bg * 16 + fg);
            const int pair = pair_number(depth_, attr);
            if (pair != 0)
                init_pair(static_cast<short>(pair), static_cast<short>(terminal_colour(depth_, fg, true).number),
                          static_cast<short>(terminal_colour(depth_, bg, false).number));
        }
}

void Presenter::draw_cell(int col, int row, const Cell& cell)
{
    const int fg = cell.attr & 15;
    const int bg = (cell.attr >> 4) & 7;
    attr_t attrs = A_NORMAL;
    int pair = 0;
    if (depth_ == ColourDepth::none) {
        // Monochrome: a light background reads as reverse video, a bright one as bold.
        if (bg > fg)
            attrs |= A_REVERSE;
        if ((fg & 8) != 0)
            attrs |= A_BOLD;
    } else {
        pair = pair_number(depth_, cell.attr);
        if (terminal_colour(depth_, fg, true).bold)
            attrs |= A_BOLD;
    }
    if ((cell.attr & 0x80) != 0)
        attrs |= A_BLINK;
    // Byte 0 shows as a blank like the PC's; every other byte as its glyph, never a control.
    wchar_t glyph[2] = {static_cast<wchar_t>(cp437_to_unicode(cell.ch)), L'\0'};
    if (glyph[0] < 0x20 || glyph[0] == 0x7F)
        glyph[0] = L' ';
    cchar_t cc;
    setcchar(&cc, glyph, attrs, static_cast<short>(pair), nullptr);
    mvadd_wch(row - 1, col - 1, &cc);
}

void Presenter::show_notice(int cols, int rows)
{
    if (cols < 1 || rows < 1)
        return;
    erase();
    {
        const std::string text = small_terminal_notice(cols, rows);
        // Wrapped over the rows there are; what does not fit is left out.
        for (int row = 0; row < rows && static_cast<size_t>(row * cols) < text.size(); ++row)
            mvaddnstr(row, 0, text.c_str() + row * cols, cols);
    }
    curs_set(0);
    refresh();
}

void Presenter::place_cursor(const CursorState& cursor)
{
    if (cursor.visible && cursor.col >= 1 && cursor.col <= screen_cols && cursor.row >= 1 &&
        cursor.row <= screen_rows) {
        leaveok(stdscr, FALSE);
        move(cursor.row - 1, cursor.col - 1);
        curs_set(1);
    } else {
        // A hidden cursor may stay wherever the last update left it: no bytes to move it.
        leaveok(stdscr, TRUE);
        curs_set(0);
    }
}

void Presenter::present(const VideoMemory& video, const CursorState& cursor)
{
    last_ = video;
    last_cursor_ = cursor;
    have_last_ = true;
    if (cols_ < screen_cols || rows_ < screen_rows) {
        show_notice(cols_, rows_);
        valid_ = false;
        return;
    }
    if (!valid_) {
        erase(); // a larger terminal: nothing but the screen at its top left
        clearok(curscr, TRUE);
    }
    for (int row = 1; row <= screen_rows; ++row)
        for (int col = 1; col <= screen_cols; ++col)
            if (!valid_ || !(video.at(col, row) == shown_.at(col, row)))
                draw_cell(col, row, video.at(col, row));
    shown_ = video;
    valid_ = true;
    place_cursor(cursor);
    refresh();
}

void Presenter::redraw()
{
    valid_ = false;
    if (have_last_)
        present(last_, last_cursor_);
}

} // namespace octavo::terminal
