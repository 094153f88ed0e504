// Screens for the frame encoder's tests, shown one after the other on the test emulator.
#include "terminal_frames.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace octavo::terminal::emulated {

// The text depends on n alone, so a line that moves to another row between two frames keeps its
// characters, and scrolling can reproduce it.
std::string line_text(int n)
{
    std::string t = "Line " + std::to_string(n) + " of the chapter, with some words to read";
    t.resize(static_cast<size_t>(40 + n % 37), static_cast<char>('a' + n % 26));
    t.resize(screen_cols, ' ');
    return t;
}

// Rows 1 to 24 hold lines top to top + 23 and row 25 the status, so screens whose tops differ by
// one share 23 lines.
VideoMemory viewer_screen(int top, uint8_t text_attr, uint8_t status_attr, int tail_fg)
{
    VideoMemory v;
    for (int row = 1; row <= 24; ++row) {
        const int n = top + row - 1;
        const std::string t = line_text(n);
        const size_t end = t.find_last_not_of(' ') + 1;
        for (int col = 1; col <= screen_cols; ++col) {
            // Chosen by line number, not by row, so the recoloured blanks move with their line; a
            // negative tail_fg turns this off.
            const bool tail = static_cast<size_t>(col) > end && tail_fg >= 0 && n % 3 == 0;
            // Only the foreground nibble changes: 0x07 with tail_fg 14 gives 0x0E, and a blank
            // looks the same in both.
            const auto attr = static_cast<uint8_t>(tail ? (text_attr & 0xF0) | tail_fg : text_attr);
            v.at(col, row) = Cell{static_cast<uint8_t>(t[static_cast<size_t>(col - 1)]), attr};
        }
    }
    std::string status = "      " + std::to_string(top) + "/790";
    // The fixed width keeps the key help in place whatever the number. The number itself starts in
    // column 7, where tests change its digit.
    status.resize(18, ' ');
    status += "\x18\x19 PgUp PgDn Home End   F1-Help   Q-Quit";
    status.resize(screen_cols, ' ');
    for (int col = 1; col <= screen_cols; ++col)
        v.at(col, 25) = Cell{static_cast<uint8_t>(status[static_cast<size_t>(col - 1)]), status_attr};
    return v;
}

// Draws from the whole byte range, so control codes, blanks and every mix of colours can turn up
// as cells.
VideoMemory random_screen(Lcg& rng)
{
    VideoMemory v;
    for (Cell& c : v.cells)
        c = Cell{static_cast<uint8_t>(rng.next(256)), static_cast<uint8_t>(rng.next(256))};
    return v;
}

// Puts text[0] in column 5 of row 3, so text may have at most screen_cols - 4 characters. yellow
// is an index into text, not a column: 1 colours column 6, and -1 matches nothing.
VideoMemory row_text_screen(const std::string& text, int yellow)
{
    VideoMemory v;
    for (Cell& cell : v.cells)
        cell = Cell{' ', 0x07};
    for (size_t i = 0; i < text.size(); ++i) {
        const uint8_t attr = static_cast<int>(i) == yellow ? 0x0E : 0x07;
        v.at(5 + static_cast<int>(i), 3) = Cell{static_cast<uint8_t>(text[i]), attr};
    }
    return v;
}

// The guide's title screen: a blue-on-black fill, a yellow double frame on blue with white
// text, a dark-grey shadow of full blocks, and a menu with its bar and hot keys.
VideoMemory title_screen(int bar_row)
{
    VideoMemory v;
    for (Cell& c : v.cells)
        c = Cell{0xB0, 0x01}; // light shade
    const auto put = [&](int col, int row, uint8_t ch, uint8_t attr) { v.at(col, row) = Cell{ch, attr}; };
    for (int row = 1; row <= 5; ++row)
        for (int col = 23; col <= 57; ++col) {
            const bool edge_row = row == 1 || row == 5, edge_col = col == 23 || col == 57;
            put(col, row, edge_row && edge_col ? 0xC9 : edge_row ? 0xCD : edge_col ? 0xBA : ' ', 0x1E);
        }
    const std::string title = "O C T A V O";
    for (size_t k = 0; k < title.size(); ++k)
        put(35 + static_cast<int>(k), 2, static_cast<uint8_t>(title[k]), 0x1F);
    // The shadow lies one column right of the frame and one row below it; both loops write the
    // corner at column 58, row 6.
    for (int row = 2; row <= 6; ++row)
        put(58, row, 0xDB, 0x08);
    for (int col = 24; col <= 58; ++col)
        put(col, 6, 0xDB, 0x08);
    for (int row = 8; row <= 18; ++row)
        for (int col = 18; col <= 62; ++col) {
            const bool bar = row == bar_row && col > 18 && col < 62;
            const bool hot = col == 21 && row > 8 && row < 18;
            // The bar is tested before the hot key, so on bar_row the 'R' in column 21 takes 0x30
            // instead of 0x1E.
            put(col, row, col == 18 || col == 62 ? 0xB3 : hot ? 'R' : col < 40 ? 'a' : ' ',
                bar ? 0x30 : hot ? 0x1E : col == 18 || col == 62 ? 0x1F : 0x17);
        }
    for (int col = 1; col <= screen_cols; ++col)
        put(col, 25, col < 40 ? 'k' : ' ', 0x3F);
    return v;
}

// v carries over from step to step: kinds 0 to 3 rebuild it from top, 4 replaces it, 5 and 6 draw
// over whatever the last step left, and 7 repeats it unchanged.
std::vector<ShownFrame> frames_of_every_kind()
{
    std::vector<ShownFrame> frames;
    Lcg rng;
    int top = 1;
    VideoMemory v = viewer_screen(top);
    frames.push_back({v, hidden, "first screen"});
    for (int step = 0; step < 120; ++step) {
        const uint32_t kind = rng.next(8);
        if (kind == 0)
            top += 1;
        else if (kind == 1)
            top = std::max(1, top - 1);
        else if (kind == 2)
            top += 24;
        else if (kind == 3)
            top += static_cast<int>(rng.next(5)) - 2;
        // Kind 3 can take top below 1, hence the clamp here. Switching the tail between 14 and -1
        // changes blanks only in their unseen foreground, and every 17th step asks for other text
        // colours.
        if (kind <= 3) {
            v = viewer_screen(std::max(1, top), step % 17 == 0 ? 0x1E : 0x07, 0x70, step % 2 == 0 ? 14 : -1);
        } else if (kind == 4) {
            v = random_screen(rng);
        } else if (kind == 5) {
            for (int k = 0; k < 30; ++k)
                v.at(static_cast<int>(rng.next(80)) + 1, static_cast<int>(rng.next(25)) + 1) =
                    Cell{static_cast<uint8_t>(rng.next(256)), static_cast<uint8_t>(rng.next(256))};
        } else if (kind == 6) {
            for (int col = 30; col <= 50; ++col) // a window opened over the text
                for (int row = 5; row <= 15; ++row)
                    v.at(col, row) = Cell{' ', 0x4F};
        }
        // The cursor shows only in kind 7, over an unchanged screen, but its position is drawn at
        // every step.
        const CursorState cursor{static_cast<int>(rng.next(80)) + 1, static_cast<int>(rng.next(25)) + 1, kind == 7};
        frames.push_back({v, cursor, "step " + std::to_string(step)});
    }
    for (int bar_row = 9; bar_row <= 17; ++bar_row)
        frames.push_back({title_screen(bar_row), hidden, "title screen, bar on row " + std::to_string(bar_row)});
    return frames;
}

// One terminal plays the whole sequence, so each frame is encoded against what the one before
// left.
void show_frames_of_every_kind(Terminal& t, ColourDepth depth, bool skip_last_cell)
{
    for (const ShownFrame& f : frames_of_every_kind()) {
        t.show(f.video, f.cursor);
        expect_shows(t.emulator, f.video, depth, f.what, skip_last_cell);
        // A fatal failure inside expect_shows returns only from that function, so the loop has to
        // stop itself.
        if (::testing::Test::HasFatalFailure())
            return;
        if (!t.caps.cursor_invisible.empty()) { // vt100 cannot hide its cursor
            EXPECT_EQ(t.emulator.cursor_visible(), f.cursor.visible);
        }
        // A hidden cursor may rest wherever the last write left it, so its position is not
        // compared.
        if (f.cursor.visible) {
            EXPECT_EQ(t.emulator.row(), f.cursor.row);
            EXPECT_EQ(t.emulator.col(), f.cursor.col);
        }
    }
}

} // namespace octavo::terminal::emulated
