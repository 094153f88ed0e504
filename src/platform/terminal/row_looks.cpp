// Rows as they look: hashes and comparisons a word of four cells at a time.
#include "platform/terminal/row_looks.h"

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

int changed_glyphs(const Cell* shown, const Cell* next, int cols)
{
    int count = 0;
    for (int w = 0; w < words_per_row; ++w) {
        const uint64_t n = word_of(next, w);
        // A glyph that is not blank looks alike only where the cell is the same.
        uint64_t lanes = nonzero_lanes(n ^ word_of(shown, w)) & ~blank_lanes(n) & lane_tops;
        if (4 * (w + 1) > cols)
            lanes &= (1ull << (16 * (cols - 4 * w))) - 1;
        count += count_lanes(lanes);
    }
    return count;
}

int glyph_count(const Cell* row)
{
    int count = 0;
    for (int w = 0; w < words_per_row; ++w)
        count += count_lanes(~blank_lanes(word_of(row, w)) & lane_tops);
    return count;
}

} // namespace octavo::terminal
