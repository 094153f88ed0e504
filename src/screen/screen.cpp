// Drawing, windows, saved screens and the cursor, all on video memory.
#include "screen/screen.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace octavo {

// Draws text, frames, windows and the cursor into a Screen's own video memory; the platform gets
// the cells and the cursor together when present is called. Columns and rows count from 1, and
// drawing that falls off the screen is dropped: put checks one cell, write_at clips a whole run.
// open_window pushes the cells and cursor it will cover on a stack and close_window puts back the
// newest, so windows close in reverse order of opening. The numbered slots hold whole screens,
// apart from that stack.
FrameChars frame_chars(int style)
{
    // Characters of code page 437: 1 is single, 2 double, 3 has double verticals with single
    // horizontals, 4 the reverse.
    switch (style) {
    case 0: return {' ', ' ', ' ', ' ', ' ', ' '};
    case 1: return {218, 191, 192, 217, 196, 179};
    case 2: return {201, 187, 200, 188, 205, 186};
    case 3: return {214, 183, 211, 189, 196, 186};
    case 4: return {213, 184, 212, 190, 205, 179};
    // Another number is itself the character for all six places: 42 frames with asterisks.
    default: {
        const auto c = static_cast<uint8_t>(style);
        return {c, c, c, c, c, c};
    }
    }
}

// Styles 1 to 4 give the same vertical as frame_chars, so a divider matches its box; an unlisted
// number is the character itself.
uint8_t vertical_line_char(int style)
{
    switch (style) {
    case 0: return ' ';
    case 1: case 4: case 6: case 8: return 179;
    case 2: case 3: case 7: case 9: return 186;
    default: return static_cast<uint8_t>(style);
    }
}

Screen::Screen(Platform& platform)
    : platform_(platform), colour_(platform.is_colour_display())
{
    // show_cursor sets the same pair of lines for a display without colour, so the two places must
    // change together.
    if (!colour_) {
        cursor_.start_line = 12;
        cursor_.end_line = 13;
    }
}

void Screen::put(int col, int row, uint8_t ch, uint8_t attr)
{
    if (col < 1 || col > screen_cols || row < 1 || row > screen_rows)
        return; // off the screen: the text mode has nowhere to put it
    video_.at(col, row) = Cell{ch, attr};
}

void Screen::write_at(int col, int row, int fg, int bg, std::string_view text)
{
    const uint8_t attr = attribute(fg, bg);
    if (row < 1 || row > screen_rows)
        return;
    // The part of the text that falls on the row, placed in one pass.
    const int n = static_cast<int>(std::min<size_t>(text.size(), screen_cols));
    // "HELLO" at column -1 gives n = 5, first = 1 and last = 3: from skips two characters and
    // "LLO" lands in columns 1 to 3.
    const int first = std::max(col, 1);
    const int last = std::min(col + n - 1, screen_cols);
    // Empty text, or text wholly beside the screen, ends here, before a cell outside the row is
    // addressed.
    if (first > last)
        return;
    Cell* cell = &video_.at(first, row);
    const char* from = text.data() + (first - col);
    int count = last - first + 1;
    // Four cells at a time: the glyphs spread into the low bytes of four 16-bit cells.
    static_assert(sizeof(Cell) == 2 && std::endian::native == std::endian::little, "a cell is its glyph, then its attribute");
#if defined(__SSE2__)
    // Eight at a time: the glyph bytes interleaved with the attribute.
    const __m128i attrs8 = _mm_set1_epi8(static_cast<char>(attr));
    for (; count >= 8; count -= 8, from += 8, cell += 8) {
        const __m128i glyphs = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(from));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(cell), _mm_unpacklo_epi8(glyphs, attrs8));
    }
#endif
    // An attr of 0x1F becomes 0x1F001F001F001F00. Below, "ABCD" is read as 0x44434241 and spread
    // to 0x0044004300420041, so the OR puts the attribute above each glyph.
    const uint64_t attrs = (static_cast<uint64_t>(attr) << 8) * 0x0001000100010001ull;
    for (; count >= 4; count -= 4, from += 4, cell += 4) {
        uint32_t four;
        std::memcpy(&four, from, sizeof four);
        uint64_t cells = four;
        cells = (cells | cells << 16) & 0x0000FFFF0000FFFFull;
        cells = (cells | cells << 8) & 0x00FF00FF00FF00FFull;
        cells |= attrs;
        std::memcpy(static_cast<void*>(cell), &cells, sizeof cells);
    }
    for (; count > 0; --count)
        *cell++ = Cell{static_cast<uint8_t>(*from++), attr};
}

void Screen::write_centered(int c1, int c2, int row, int fg, int bg, std::string_view text)
{
    text = text.substr(0, std::min<size_t>(text.size(), screen_cols));
    const int w = c2 - c1 + 1;
    const int len = static_cast<int>(text.size());
    // An odd gap leaves its extra column on the right: 11 characters in columns 1 to 80 start at
    // 35. Text too wide for the range starts at c1 and may run past c2.
    const int start = len < w ? c1 + (w - len) / 2 : c1;
    write_at(start, row, fg, bg, text);
}

void Screen::fill_area(int x1, int y1, int x2, int y2, int fg, int bg, uint8_t ch)
{
    const uint8_t attr = attribute(fg, bg);
    for (int row = y1; row <= y2; ++row)
        for (int col = x1; col <= x2; ++col)
            put(col, row, ch, attr);
}

void Screen::clear_area(int x1, int y1, int x2, int y2, int fg, int bg)
{
    fill_area(x1, y1, x2, y2, fg, bg, ' ');
}

void Screen::draw_frame(int x1, int y1, int x2, int y2, int fg, int bg, int style)
{
    const FrameChars f = frame_chars(style);
    const uint8_t attr = attribute(fg, bg);
    for (int col = x1 + 1; col < x2; ++col) {
        put(col, y1, f.horizontal, attr);
        put(col, y2, f.horizontal, attr);
    }
    for (int row = y1 + 1; row < y2; ++row) {
        put(x1, row, f.vertical, attr);
        put(x2, row, f.vertical, attr);
    }
    put(x1, y1, f.top_left, attr);
    put(x2, y1, f.top_right, attr);
    put(x1, y2, f.bottom_left, attr);
    put(x2, y2, f.bottom_right, attr);
}

void Screen::draw_box(int x1, int y1, int x2, int y2, int fg, int bg, int style)
{
    draw_frame(x1, y1, x2, y2, fg, bg, style);
    clear_area(x1 + 1, y1 + 1, x2 - 1, y2 - 1, fg, bg);
}

void Screen::draw_vertical_line(int col, int r1, int r2, int fg, int bg, int style)
{
    const uint8_t ch = vertical_line_char(style);
    for (int row = r1; row <= r2; ++row)
        put(col, row, ch, attribute(fg, bg));
}

// Styles 5 to 9 are frame styles 0 to 4 with a shadow to the left and below. For 10,5 to 30,10 in
// style 7 the frame is style 2, the shadow takes column 9 in rows 6 to 11 and row 11 in columns 10
// to 28, and columns 9 to 30 of rows 5 to 11 are saved. A window at column 1 has no room for a
// shadow and gets none.
void Screen::open_window(int x1, int y1, int x2, int y2, int fg, int bg, int style)
{
    if (windows_.size() >= max_windows)
        return;
    const bool shadow = style >= 5 && style <= 9 && x1 > 1;
    // The saved area covers the shadow too, so closing the window takes it away.
    SavedWindow saved{std::max(1, shadow ? x1 - 1 : x1), std::max(1, y1),
                      std::min(screen_cols, x2), std::min(screen_rows, shadow ? y2 + 1 : y2),
                      {}, cursor_};
    // close_window reads the cells back in this same row by row order, within the same clamped
    // bounds.
    for (int row = saved.y1; row <= saved.y2; ++row)
        for (int col = saved.x1; col <= saved.x2; ++col)
            saved.cells.push_back(video_.at(col, row));
    windows_.push_back(std::move(saved));

    const int frame_style = shadow || (style >= 5 && style <= 9) ? style - 5 : style;
    draw_box(x1, y1, x2, y2, fg, bg, frame_style);
    if (shadow) {
        const uint8_t attr = attribute(8, 0);
        for (int row = y1 + 1; row <= y2 + 1; ++row)
            put(x1 - 1, row, 219, attr);
        for (int col = x1; col <= x2 - 2; ++col)
            put(col, y2 + 1, 219, attr);
    }
}

void Screen::close_window()
{
    if (windows_.empty())
        return;
    const SavedWindow& w = windows_.back();
    size_t i = 0;
    for (int row = w.y1; row <= w.y2; ++row)
        for (int col = w.x1; col <= w.x2; ++col)
            video_.at(col, row) = w.cells[i++];
    cursor_ = w.cursor;
    windows_.pop_back();
}

void Screen::save_screen(int slot)
{
    if (slot < 1 || slot > slot_count)
        return;
    // Saving again replaces the slot's copy. restore_screen leaves the copy in place, so it can be
    // restored repeatedly until dispose_screen frees it.
    slots_[slot] = std::make_unique<SavedScreen>(SavedScreen{video_, cursor_});
}

void Screen::restore_screen(int slot)
{
    if (slot < 1 || slot > slot_count || !slots_[slot])
        return;
    video_ = slots_[slot]->video;
    cursor_ = slots_[slot]->cursor;
}

void Screen::dispose_screen(int slot)
{
    if (slot < 1 || slot > slot_count)
        return;
    slots_[slot].reset();
}

bool Screen::slot_in_use(int slot) const
{
    return slot >= 1 && slot <= slot_count && slots_[slot] != nullptr;
}

void Screen::hide_cursor() { cursor_.visible = false; }

void Screen::show_cursor()
{
    cursor_.visible = true;
    cursor_.start_line = colour_ ? 6 : 12;
    cursor_.end_line = colour_ ? 7 : 13;
}

void Screen::move_cursor(int col, int row)
{
    cursor_.col = std::clamp(col, 1, screen_cols);
    cursor_.row = std::clamp(row, 1, screen_rows);
}

void Screen::clear_screen()
{
    for (Cell& c : video_.cells)
        c = Cell{' ', console_attr_};
    cursor_.col = 1;
    cursor_.row = 1;
}

void Screen::present() { platform_.present(video_, cursor_); }

void Screen::restore_video() { platform_.restore_video(); }

// Gives the glyph bytes without attributes, padded to the full width; row must lie on the screen,
// as nothing is clipped here.
std::string Screen::row_text(int row) const
{
    std::string s;
    for (int col = 1; col <= screen_cols; ++col)
        s.push_back(static_cast<char>(video_.at(col, row).ch));
    return s;
}

} // namespace octavo
