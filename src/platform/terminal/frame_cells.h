// Cell positions, blanks and how they show, counted alike by every part of the frame
// encoder: the encoder and the floors of its ways ask the same rules here.
#pragma once

#include <cstdint>

#include "platform/platform.h"
#include "platform/terminal/terminal_caps.h"

namespace octavo::terminal {

// The place of a 1-based cell in video memory and in the encoder's model.
constexpr int index_of(int col, int row) { return (row - 1) * screen_cols + (col - 1); }

// Both show as a space; other blank-looking glyphs keep their own character.
constexpr bool is_blank(uint8_t ch) { return ch == ' ' || ch == 0; }

// Whether `cell` shows as it should when written in attribute `pen` (0..255, known): with
// colours a blank shows only its background. Rows are told apart by the same rule, a word
// of cells at a time (look_word and the comparisons in row_looks.cpp).
constexpr bool fits_pen(const Cell& cell, int pen, bool colours)
{
    return cell.attr == pen || (colours && is_blank(cell.ch) && ((cell.attr ^ pen) & 0x70) == 0);
}

// Whether writing the last cell of 1-based `row` would scroll the whole screen: the
// bottom-right cell of a terminal that wraps as soon as it is written. It is never written.
inline bool last_cell_scrolls(const TerminalCaps& caps, int row) { return row == screen_rows && !caps.last_cell_safe; }

// Whether a row's blank tail in one background can go in one erase to the line's end: the
// terminal erases in the background in force, and the screen has colours to erase in.
inline bool erases_blank_tails(const TerminalCaps& caps)
{
    return caps.erases_in_background && !caps.clear_to_line_end.empty() && caps.depth != ColourDepth::none;
}

} // namespace octavo::terminal
