// Rows as they look, four cells to a 64-bit word: a blank shows only its background, so
// blanks are made alike before rows are hashed or compared. A cell is one 16-bit lane,
// its glyph in the low byte and its attribute in the high one.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "platform/platform.h"
#include "platform/terminal/colours.h"

namespace octavo::terminal {

static_assert(sizeof(Cell) == 2 && screen_cols % 4 == 0, "a row is whole words of four cells");
static_assert(std::endian::native == std::endian::little, "a cell's glyph is the low byte of its lane");
constexpr int words_per_row = screen_cols / 4;

constexpr uint64_t lane_glyphs = 0x00FF00FF00FF00FFull;
constexpr uint64_t lane_tops = 0x8000800080008000ull;
constexpr uint64_t lane_below_tops = 0x7FFF7FFF7FFF7FFFull;

inline uint64_t word_of(const Cell* row, int w)
{
    uint64_t word;
    std::memcpy(&word, row + 4 * w, sizeof word);
    return word;
}

// The top bit of each lane that is not zero.
inline uint64_t nonzero_lanes(uint64_t x) { return (((x & lane_below_tops) + lane_below_tops) | x) & lane_tops; }

// The top bit of each lane whose glyph is a blank (a space or NUL).
inline uint64_t blank_lanes(uint64_t word)
{
    const uint64_t glyphs = word & lane_glyphs;
    const uint64_t not_nul = (glyphs + lane_below_tops) & lane_tops;
    const uint64_t not_space = ((glyphs ^ 0x0020002000200020ull) + lane_below_tops) & lane_tops;
    return ~(not_nul & not_space) & lane_tops;
}

// Four cells as they look: with colours a blank is a space in its background alone
// (blink set or not); on a monochrome screen the attribute decides reverse video.
inline uint64_t look_word(uint64_t word, bool colours)
{
    if (!colours)
        return word;
    const uint64_t whole = (blank_lanes(word) >> 15) * 0xFFFF;
    return (word & ~whole) | (whole & ((word & 0x7000700070007000ull) | 0x0020002000200020ull));
}

// How many lanes have their top bit set, in a word that has no other bits.
inline int count_lanes(uint64_t tops) { return static_cast<int>((((tops >> 15) * 0x0001000100010001ull) >> 48) & 0xFF); }

inline bool colours_of(ColourDepth depth) { return depth != ColourDepth::none; }

// The hash of a row's look; never 0, which stands for a hash not worked out.
uint64_t look_hash(const Cell* row, bool colours);

// Whether two rows look alike cell by cell.
bool rows_look_alike(const Cell* a, const Cell* b, bool colours);

// How many cells of `next` that are not blank differ from `shown`, among the first
// `cols`: each of them costs at least one byte.
int changed_glyphs(const Cell* shown, const Cell* next, int cols);

// How many cells of the row are not blank.
int glyph_count(const Cell* row);

} // namespace octavo::terminal
