// Screens for the frame encoder's tests, and a terminal that shows them: the encoder's
// bytes played on the test emulator.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/terminal/frame_encoder.h"
#include "support/ansi_caps.h"
#include "terminal_emulator.h"

namespace octavo::terminal::emulated {

struct Lcg {
    uint32_t s = 7;
    uint32_t next(uint32_t n) { return s = s * 1103515245u + 12345u, ((s >> 16) & 0x7FFF) % n; }
};

// Line `n` of a chapter, padded with blanks to the screen's width.
std::string line_text(int n);

// A viewer's screen: chapter lines from `top` on rows 1..24, a status line on row 25.
// The blanks after every third line may be in another foreground (as after emphasis).
VideoMemory viewer_screen(int top, uint8_t text_attr = 0x07, uint8_t status_attr = 0x70, int tail_fg = -1);

// A light-grey blank screen with `text` on row 3 from column 5; the cell of the text at
// `yellow` (0-based) in yellow.
VideoMemory row_text_screen(const std::string& text, int yellow = -1);

// The guide's title screen: a blue-on-black fill, a yellow double frame on blue with white
// text, a dark-grey shadow of full blocks, and a menu with its bar on `bar_row` (9..17).
VideoMemory title_screen(int bar_row);

// Any glyph in any attribute in every cell.
VideoMemory random_screen(Lcg& rng);

inline const CursorState hidden{1, 1, false};

// The families of terminals users meet, and the colour depth the presenter gives each.
struct Family {
    const char* term;
    ColourDepth depth;
};
inline constexpr Family terminal_families[] = {
    {"xterm", ColourDepth::eight},          {"xterm-16color", ColourDepth::sixteen},
    {"xterm-256color", ColourDepth::xterm256}, {"screen-256color", ColourDepth::xterm256},
    {"tmux-256color", ColourDepth::xterm256},  {"rxvt-unicode-256color", ColourDepth::xterm256},
    {"putty-256color", ColourDepth::xterm256}, {"linux", ColourDepth::eight},
    {"vt100", ColourDepth::none},
};

struct Terminal {
    explicit Terminal(ColourDepth depth) : caps(ansi_caps(depth)) {}
    // A terminal of these capabilities, erasing and wrapping as they say.
    explicit Terminal(TerminalCaps c) : caps(std::move(c))
    {
        emulator.erases_in_background = caps.erases_in_background;
        emulator.wraps_at_once = !caps.last_cell_safe;
    }
    size_t show(const VideoMemory& v, const CursorState& cursor = hidden)
    {
        const std::string bytes = encode_frame(caps, model, v, cursor);
        emulator.play(bytes);
        return bytes.size();
    }
    TerminalCaps caps;
    TerminalModel model;
    Emulator emulator;
};

// Frames of every kind, one after the other: scrolls, pages, random screens, windows
// opened over the text, the title screen's menu; each with its cursor and a name.
struct ShownFrame {
    VideoMemory video;
    CursorState cursor;
    std::string what;
};
std::vector<ShownFrame> frames_of_every_kind();

// Those frames shown in turn: after each the terminal must show exactly the video memory.
void show_frames_of_every_kind(Terminal& t, ColourDepth depth, bool skip_last_cell);

} // namespace octavo::terminal::emulated
