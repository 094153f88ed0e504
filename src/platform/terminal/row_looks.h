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
// (blink set or not); on a monochrome screen the attribute decides reverse video. The same
// rule for one cell is fits_pen (frame_cells.h); row_looks.cpp has it eight cells at a time.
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

// The bits set in a word, in line: the baseline processor has no instruction for it, and
// the library's call costs more than the count.
inline int bits_set(uint64_t x)
{
    x -= (x >> 1) & 0x5555555555555555ull;
    x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
    x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Full;
    return static_cast<int>((x * 0x0101010101010101ull) >> 56);
}

// A set of a row's columns, bit c - 1 for 1-based column c.
struct CellMask {
    uint64_t low = 0;  // columns 1 to 64
    uint64_t high = 0; // columns 65 to 80

    CellMask operator&(CellMask o) const { return {low & o.low, high & o.high}; }
    CellMask operator~() const { return {~low, ~high}; }
    bool empty() const { return (low | high) == 0; }
    int count() const { return bits_set(low) + bits_set(high); }
    CellMask operator|(CellMask o) const { return {low | o.low, high | o.high}; }
    // Runs of neighbouring columns.
    int runs() const { return bits_set(low & ~(low << 1)) + bits_set(high & ~((high << 1) | (low >> 63))); }
    bool has(int col) const { return col <= 64 ? (low >> (col - 1) & 1) != 0 : (high >> (col - 65) & 1) != 0; }
    // The first column in the set after column `after` (0 for the first of all); 0 where none is.
    int next_after(int after) const
    {
        if (after < 64) {
            if (const uint64_t l = low & (~0ull << after); l != 0)
                return std::countr_zero(l) + 1;
            return high != 0 ? std::countr_zero(high) + 65 : 0;
        }
        const uint64_t h = after - 64 < 64 ? high & (~0ull << (after - 64)) : 0;
        return h != 0 ? std::countr_zero(h) + 65 : 0;
    }
    // The first column after `after` that is not in the set.
    int next_missing_after(int after) const { return CellMask{~low, ~high}.next_after(after); }
    // Columns `col` to `col` + 7 as the low eight bits.
    uint32_t eight_from(int col) const
    {
        const int at = col - 1;
        const uint64_t bits = at >= 64 ? high >> (at - 64) : (low >> at) | (at > 56 ? high << (64 - at) : 0);
        return static_cast<uint32_t>(bits & 0xFF);
    }
    int last() const { return high != 0 ? 128 - std::countl_zero(high) : 64 - std::countl_zero(low); }
};

// Columns 1 to `cols`.
CellMask first_columns(int cols);

// The columns where `next` looks other than `shown`.
CellMask changed_cells(const Cell* shown, const Cell* next, bool colours);

// The columns whose glyph is not blank.
CellMask glyph_cells(const Cell* row);

// Where the row's blank tail in one background starts: the column after the last cell
// that is not blank or has another background; past the row where its last cell is not blank.
int blank_tail_from(const Cell* row);

// What the floors ask of a row of a frame besides its hash, found in one pass over its cells.
struct RowShape {
    CellMask glyphs;    // glyph_cells
    int tail_from = 0;  // blank_tail_from
    int attr = -1;      // the attribute of every cell; -1 where they differ
};
RowShape row_shape(const Cell* row);

} // namespace octavo::terminal
