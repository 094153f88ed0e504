// Sends video memory to the terminal: CP437 glyphs, DOS colours, only what changed.
#include "platform/terminal/presenter.h"

#include <curses.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/terminal/terminal_caps.h"
#include "platform/wait_end.h"

namespace octavo::terminal {

std::string small_terminal_notice(int cols, int rows)
{
    return "Octavo needs a terminal of at least 80x25 (now " + std::to_string(cols) + "x" +
           std::to_string(rows) + ").";
}

namespace {

// All of it, through interruptions and a terminal that takes its time, unless the run is
// ending: a terminal that takes nothing must not hold the end up.
void write_out(int fd, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else if (n < 0 && errno == EAGAIN) {
            usleep(1000);
        } else if (n < 0 && errno != EINTR) {
            return; // the terminal is gone: nothing to show it on
        }
        if (done < bytes.size() && termination_asked() != 0)
            return;
    }
}

} // namespace

void Presenter::resized(int cols, int rows)
{
    // ncurses cannot hold a screen of no cells; a 0x0 terminal simply gets nothing.
    if (cols > 0 && rows > 0) {
        resize_term(rows, cols);
        // curses draws only the notice: a touched window would be drawn over our screen
        // at the next key read.
        untouchwin(stdscr);
    }
    cols_ = cols;
    rows_ = rows;
    place_screen();
    invalidate();
}

void Presenter::place_screen()
{
    origin_col_ = cols_ > screen_cols ? (cols_ - screen_cols) / 2 : 0;
    origin_row_ = rows_ > screen_rows ? (rows_ - screen_rows) / 2 : 0;
    // Without a way to reach a column from the line's start, the screen stays at the left.
    if (!caps_.column_address && !caps_.column_forward)
        origin_col_ = 0;
    frame_caps_ = larger() ? caps_at_origin(caps_, origin_col_, origin_row_, cols_ > screen_cols) : caps_;
}

std::optional<std::pair<int, int>> Presenter::screen_cell(int x, int y) const
{
    if (cols_ < screen_cols || rows_ < screen_rows)
        return std::nullopt;
    x -= origin_col_;
    y -= origin_row_;
    if (x < 0 || x >= screen_cols || y < 0 || y >= screen_rows)
        return std::nullopt;
    return std::pair{x, y};
}

void Presenter::start(std::FILE* out, bool colours_wanted)
{
    out_fd_ = fileno(out);
    getmaxyx(stdscr, rows_, cols_);
    depth_ = ColourDepth::none;
    if (colours_wanted && has_colors() && start_color() != ERR) {
        if (COLORS >= 256)
            depth_ = ColourDepth::xterm256;
        else if (COLORS >= 16)
            depth_ = ColourDepth::sixteen;
        else if (COLORS >= 8)
            depth_ = ColourDepth::eight;
        if (depth_ == ColourDepth::sixteen || depth_ == ColourDepth::xterm256)
            if (COLOR_PAIRS < pairs_needed(depth_))
                depth_ = ColourDepth::eight;
        if (depth_ == ColourDepth::eight && COLOR_PAIRS < pairs_needed(depth_))
            depth_ = ColourDepth::none;
        if (depth_ != ColourDepth::none)
            use_default_colors(); // the notice in the terminal's own colours
    }
    caps_ = terminfo_caps(depth_);
    place_screen();
    // Starting up, curses made the whole terminal the scrolling region.
    if (rows_ == screen_rows) {
        model_.region_top = 1;
        model_.region_bottom = screen_rows;
    }
    // curses draws only the notice; an untouched window is never drawn over our frames by
    // the refresh that reading a key implies.
    untouchwin(stdscr);
}

void Presenter::leave()
{
    write_out(out_fd_, encode_release(caps_, model_, rows_));
    // curses does not know where our frames left the cursor: it goes to the bottom line by
    // absolute addressing, where curses' own ending expects it.
    if (rows_ > 0)
        mvcur(-1, -1, rows_ - 1, 0);
}

void Presenter::show_notice(int cols, int rows)
{
    if (cols < 1 || rows < 1)
        return;
    leave(); // curses takes over from plain attributes and no region
    erase();
    {
        const std::string text = small_terminal_notice(cols, rows);
        // Wrapped over the rows there are; what does not fit is left out.
        for (int row = 0; row < rows && static_cast<size_t>(row * cols) < text.size(); ++row)
            mvaddnstr(row, 0, text.c_str() + row * cols, cols);
    }
    curs_set(0);
    clearok(curscr, TRUE); // curses does not know what our frames left on the screen
    refresh();
}

void Presenter::present(const VideoMemory& video, const CursorState& cursor)
{
    last_ = video;
    last_cursor_ = cursor;
    have_last_ = true;
    if (cols_ < screen_cols || rows_ < screen_rows) {
        show_notice(cols_, rows_);
        return;
    }
    // An invalid model clears the whole terminal. A larger one is cleared here in its own
    // colours, so that the margins keep them, and every cell of the screen drawn over it.
    if (larger() && !model_.valid) {
        write_out(out_fd_, caps_.reset_attributes + caps_.clear_screen);
        model_ = TerminalModel{};
        model_.valid = true;
    }
    encode_frame(frame_caps_, model_, video, cursor, frame_bytes_);
    write_out(out_fd_, frame_bytes_);
}

void Presenter::redraw()
{
    invalidate();
    if (have_last_)
        present(last_, last_cursor_);
}

} // namespace octavo::terminal
