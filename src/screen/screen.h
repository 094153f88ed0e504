// Screen, keyboard and mouse services on the 80x25 text screen. Every drawing module
// includes this header; drawing writes only into video memory.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace octavo {

// KeyCodes: plain characters as themselves, extended keys as scan code + 128,
// mouse events 128..133.
namespace key {
constexpr int enter = 13;
constexpr int esc = 27;
constexpr int backspace = 8;
constexpr int space = 32;
constexpr int mouse_up = 128;
constexpr int mouse_down = 129;
constexpr int mouse_left_move = 130;
constexpr int mouse_right_move = 131;
constexpr int mouse_right = 132;
constexpr int mouse_left = 133;
// The middle button, beyond the PC's codes: only a wait for any key or button takes it, and
// get_key never returns it.
constexpr int mouse_middle = 256;
constexpr int alt_p = 153;
constexpr int alt_d = 160;
constexpr int alt_f = 161;
constexpr int f1 = 187;
constexpr int home = 199;
constexpr int up = 200;
constexpr int pg_up = 201;
constexpr int end = 207;
constexpr int down = 208;
constexpr int pg_down = 209;
} // namespace key

// A cell of the screen, 1-based.
struct ScreenPoint {
    int col = 0;
    int row = 0;
    bool operator==(const ScreenPoint&) const = default;
};

// The KeyCode of an extended key with scan code s; nothing for the scan codes that are dropped.
std::optional<int> extended_key_code(int scan_code);

constexpr uint8_t attribute(int fg, int bg) { return static_cast<uint8_t>(((bg & 0x0F) << 4) | (fg & 0x0F)); }

// Corner, edge characters of a frame style.
struct FrameChars {
    uint8_t top_left, top_right, bottom_left, bottom_right, horizontal, vertical;
};
FrameChars frame_chars(int style);
uint8_t vertical_line_char(int style);

class Screen {
public:
    explicit Screen(Platform& platform);

    // --- drawing (video memory only) ------------------------------------------------
    void write_at(int col, int row, int fg, int bg, std::string_view text);
    void write_centered(int c1, int c2, int row, int fg, int bg, std::string_view text);
    void fill_area(int x1, int y1, int x2, int y2, int fg, int bg, uint8_t ch);
    void clear_area(int x1, int y1, int x2, int y2, int fg, int bg);
    void draw_frame(int x1, int y1, int x2, int y2, int fg, int bg, int style);
    void draw_box(int x1, int y1, int x2, int y2, int fg, int bg, int style);
    void draw_vertical_line(int col, int r1, int r2, int fg, int bg, int style);

    // --- windows and saved screens --------------------------------------------------
    void open_window(int x1, int y1, int x2, int y2, int fg, int bg, int style);
    void close_window();
    int open_window_count() const { return static_cast<int>(windows_.size()); }
    void save_screen(int slot);
    void restore_screen(int slot);
    void dispose_screen(int slot);
    bool slot_in_use(int slot) const;

    // --- cursor -------------------------------------------------------------------
    void hide_cursor();
    void show_cursor();
    void move_cursor(int col, int row);
    const CursorState& cursor() const { return cursor_; }

    // --- console colours ------------------------------------------------------------
    // Console text attribute used by clear_screen and read_line (set_colours sets it).
    void set_console_attribute(uint8_t attr) { console_attr_ = attr; }
    uint8_t console_attribute() const { return console_attr_; }
    void reset_colours() { console_attr_ = start_attr_; }
    void clear_screen();

    // --- keyboard and mouse -----------------------------------------------------------
    // Shows video memory, then waits for one KeyCode; where a key has already arrived,
    // nothing waits and nothing is shown: a burst of keys shows its last screen only.
    // Break and termination signals
    // end the run from here (run-time error 255, or a clean termination). A typed character
    // beyond ASCII is skipped: its PC byte would be read as an extended key or a mouse event.
    // A press of a button within 200 ms of the last press of it taken is skipped too: a
    // double click is one click. So is the middle button, which has no command.
    int get_key();
    // The same with those characters as their PC bytes, for a caller that tells them apart
    // by the event: `typed` says that the code is a character; and with the middle button
    // as key::mouse_middle.
    int get_key_or_character(bool& typed);
    // The answer to a question now drawn: shows video memory, empties the type-ahead, then
    // waits for one of the letters `answers` (either case) pressed after that; returns it in
    // lower case. A key typed ahead or pasted is no answer.
    char get_answer(std::string_view answers);
    // Where the last left press that get_key returned landed; nothing when the platform did
    // not say or it fell outside the screen. The KeyCode of a press stays 133 either way.
    std::optional<ScreenPoint> last_click() const { return last_click_; }
    std::string read_line(int max);
    bool is_colour_display() const { return colour_; }
    void restore_video();

    // Show video memory now (get_key and read_line do it themselves).
    void present();

    VideoMemory& video() { return video_; }
    const VideoMemory& video() const { return video_; }
    Platform& platform() { return platform_; }

    // Text of one row as characters, for the tests: printing reads the chapter's lines.
    std::string row_text(int row) const;

    static constexpr int max_windows = 10;
    static constexpr int slot_count = 12;

private:
    struct SavedWindow {
        int x1, y1, x2, y2;
        std::vector<Cell> cells;
        CursorState cursor;
    };
    struct SavedScreen {
        VideoMemory video;
        CursorState cursor;
    };
    void put(int col, int row, uint8_t ch, uint8_t attr);
    // Whether `e` is a press that follows the last one of its button taken too soon to be
    // another click; a press that is not notes its time.
    bool repeats_last_press(const InputEvent& e);

    Platform& platform_;
    VideoMemory video_;
    CursorState cursor_;
    bool colour_;
    uint8_t console_attr_ = 0x07;
    uint8_t start_attr_ = 0x07;
    std::vector<SavedWindow> windows_;
    std::optional<ScreenPoint> last_click_;
    std::array<std::optional<uint64_t>, 2> press_taken_ms_; // the left button's, the right's
    // Made when saved: thirteen screens held in place would keep their pages resident.
    std::array<std::unique_ptr<SavedScreen>, slot_count + 1> slots_;
};

} // namespace octavo
