// Rows as they look: hashes and comparisons a word of four cells at a time.
#include "platform/terminal/row_looks.h"

#include "platform/terminal/frame_cells.h"

namespace octavo::terminal {

uint64_t look_hash(const Cell* row, bool colours)
{
    uint64_t h = 1469598103934665603ull;
    for (int w = 0; w < words_per_row; ++w)
        h = (h ^ look_word(word_of(row, w), colours)) * 1099511628211ull;
    return h | 1;
}

bool rows_look_alike(const Cell* a, const Cell* b, bool colours)
{
    if (std::memcmp(a, b, screen_cols * sizeof(Cell)) == 0)
        return true;
    if (!colours)
        return false;
    for (int w = 0; w < words_per_row; ++w)
        if (look_word(word_of(a, w), true) != look_word(word_of(b, w), true))
            return false;
    return true;
}

namespace {

// The top bits of a word's four lanes as four bits: one product moves the bit of lane k
// to bit 48 + k, and no two of its terms meet below bit 64.
uint64_t lane_bits(uint64_t tops)
{
    constexpr uint64_t gather = (1ull << 48) | (1ull << 33) | (1ull << 18) | (1ull << 3);
    return ((tops >> 15) * gather) >> 48 & 0xF;
}

void add_word(CellMask& mask, int w, uint64_t tops)
{
    const int at = 4 * w;
    if (at < 64)
        mask.low |= lane_bits(tops) << at;
    else
        mask.high |= lane_bits(tops) << (at - 64);
}

} // namespace

CellMask first_columns(int cols)
{
    if (cols <= 0)
        return {};
    if (cols >= 64)
        return {~0ull, cols >= 128 ? ~0ull : (1ull << (cols - 64)) - 1};
    return {(1ull << cols) - 1, 0};
}

CellMask changed_cells(const Cell* shown, const Cell* next, bool colours)
{
    CellMask mask;
    for (int w = 0; w < words_per_row; ++w) {
        const uint64_t s = word_of(shown, w), n = word_of(next, w);
        uint64_t differ = nonzero_lanes(s ^ n);
        if (differ == 0)
            continue;
        // Two blanks in one background look alike.
        if (colours)
            differ &= ~(blank_lanes(s) & blank_lanes(n) & ~nonzero_lanes((s ^ n) & 0x7000700070007000ull));
        add_word(mask, w, differ);
    }
    return mask;
}

CellMask glyph_cells(const Cell* row)
{
    CellMask mask;
    for (int w = 0; w < words_per_row; ++w)
        add_word(mask, w, ~blank_lanes(word_of(row, w)) & lane_tops);
    return mask;
}

int blank_tail_from(const Cell* row)
{
    if (!is_blank(row[screen_cols - 1].ch))
        return screen_cols + 1;
    const uint8_t background = row[screen_cols - 1].attr & 0x70;
    int from = screen_cols;
    while (from > 1 && is_blank(row[from - 2].ch) && (row[from - 2].attr & 0x70) == background)
        --from;
    return from;
}

} // namespace octavo::terminal
