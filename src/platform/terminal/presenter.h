// Video memory onto the terminal: the frame encoder's bytes written straight out, the
// terminal's screen taken and given back, the screen centred in a larger terminal, a notice
// while the terminal is too small.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "platform/terminal/colours.h"
#include "platform/terminal/frame_encoder.h"

namespace octavo::terminal {

// The notice shown instead of the screen on a terminal smaller than 80x25.
std::string small_terminal_notice(int cols, int rows);
// The notice's rows in a terminal `cols` wide, broken between words.
std::vector<std::string> notice_lines(const std::string& notice, int cols);

class Presenter {
public:
    // Call once the terminfo entry of the terminal on `out_fd` is loaded: picks the colour
    // depth and reads the capabilities for a terminal of cols x rows. Nothing is written yet.
    // Without `colours_wanted` no colour is used, as on a monochrome display.
    void start(int out_fd, bool colours_wanted, int cols, int rows);
    ColourDepth depth() const { return depth_; }
    // The terminal's size now; everything is sent again at the next present.
    void resized(int cols, int rows);

    void present(const VideoMemory& video, const CursorState& cursor);
    // Whether the terminal is too small for the screen: it shows the notice instead.
    bool too_small() const { return cols_ < screen_cols || rows_ < screen_rows; }
    // The 0-based cell of the screen for the 0-based terminal cell (x, y); nothing while the
    // screen is not shown or the cell lies in the margin.
    std::optional<std::pair<int, int>> screen_cell(int x, int y) const;
    // Shows the last presented screen again, every cell of it (after a resize, a stop or a
    // child program, when the terminal's contents are unknown).
    void redraw();
    // The next present sends every cell.
    void invalidate()
    {
        model_ = TerminalModel{};
        notice_shown_.clear();
    }
    // Takes the terminal's screen for the frames: the alternate screen, the keypad's own
    // keys and plain modes. `first` at start, when the character sets are set up too.
    void enter(bool first);
    // Plain attributes, the whole terminal as scrolling region, the cursor shown on the
    // bottom line, the keypad and the screen as they were: the terminal given back.
    void leave();
    // Bytes that go out with the next write, so that taking the terminal and its first
    // frame reach it in one write; flush_held() sends them alone.
    void send_with_next(std::string_view text) { held_ += text; }
    void flush_held();
    // The run is ending: no frame is sent any more, and giving the terminal back waits for
    // it a while at most, or until a signal comes on `wake_fd` (-1: none).
    void end_soon(int wake_fd);
    bool ending() const { return ending_; }

private:
    // `text` after whatever is held, in one write.
    void send(const std::string& text);
    // The same for the bytes that give the terminal back, which an end asked bounds.
    void send_last(const std::string& text);
    void show_notice(int cols, int rows);
    // Centres the screen in the terminal's size now.
    void place_screen();
    bool larger() const { return cols_ > screen_cols || rows_ > screen_rows; }

    ColourDepth depth_ = ColourDepth::none;
    int cols_ = 0;
    int rows_ = 0;
    int out_fd_ = 1;
    TerminalCaps caps_;
    TerminalCaps frame_caps_; // caps_ moved to where the screen stands in a larger terminal
    int origin_col_ = 0, origin_row_ = 0;
    TerminalModel model_;    // what the terminal shows now
    std::string frame_bytes_; // a frame's bytes, its room kept for the next
    std::string notice_shown_; // the notice on the terminal now, not written again
    VideoMemory last_;       // the last video memory presented, for redraw()
    CursorState last_cursor_;
    bool have_last_ = false;
    std::string held_;
    bool ending_ = false;
    int wake_fd_ = -1;
};

} // namespace octavo::terminal
