// Cell positions and blanks, counted alike by every part of the frame encoder.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace octavo::terminal {

// The place of a 1-based cell in video memory and in the encoder's model.
constexpr int index_of(int col, int row) { return (row - 1) * screen_cols + (col - 1); }

// Both show as a space; other blank-looking glyphs keep their own character.
constexpr bool is_blank(uint8_t ch) { return ch == ' ' || ch == 0; }

} // namespace octavo::terminal
