// Video memory onto the terminal through ncurses: changed cells only, the screen at the top
// left, a notice while the terminal is too small.
#pragma once

#include <string>

#include "platform/platform.h"
#include "platform/terminal/colours.h"

namespace octavo::terminal {

// The notice shown instead of the screen on a terminal smaller than 80x25.
std::string small_terminal_notice(int cols, int rows);

class Presenter {
public:
    // Call once curses is started: picks the colour depth and sets up the pairs.
    void start();
    ColourDepth depth() const { return depth_; }
    // The terminal's size now; everything is sent again at the next present.
    void resized(int cols, int rows);

    void present(const VideoMemory& video, const CursorState& cursor);
    // Shows the last presented screen again, every cell of it (after a resize, a stop or a
    // child program, when the terminal's contents are unknown).
    void redraw();
    // The next present sends every cell.
    void invalidate() { valid_ = false; }

private:
    void draw_cell(int col, int row, const Cell& cell);
    void show_notice(int cols, int rows);
    void place_cursor(const CursorState& cursor);

    ColourDepth depth_ = ColourDepth::none;
    int cols_ = 0;
    int rows_ = 0;
    VideoMemory shown_;      // what the terminal shows now, when valid_
    VideoMemory last_;       // the last video memory presented, for redraw()
    CursorState last_cursor_;
    bool have_last_ = false;
    bool valid_ = false;
};

} // namespace octavo::terminal
