// Rows as they look: hashes and comparisons a word of four cells at a time.
#include "platform/terminal/row_looks.h"

#include <bit>

#include "platform/terminal/frame_cells.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace octavo::terminal {

#if defined(__SSE2__)
namespace {

// Eight cells, each a 16-bit lane, from `cells`.
inline __m128i eight_cells(const Cell* cells) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(cells)); }

// The lanes whose glyph is a blank, as is_blank says, eight at a time.
inline __m128i blank_of_eight(__m128i cells)
{
    const __m128i g = _mm_and_si128(cells, _mm_set1_epi16(0x00FF));
    return _mm_or_si128(_mm_cmpeq_epi16(g, _mm_set1_epi16(0x0020)), _mm_cmpeq_epi16(g, _mm_setzero_si128()));
}

// Eight cells as look_word makes them with colours: a blank is a space in its background alone.
inline __m128i look_of_eight(__m128i cells)
{
    const __m128i blank = blank_of_eight(cells);
    const __m128i as_space = _mm_or_si128(_mm_and_si128(cells, _mm_set1_epi16(0x7000)), _mm_set1_epi16(0x0020));
    return _mm_or_si128(_mm_andnot_si128(blank, cells), _mm_and_si128(blank, as_space));
}

} // namespace
#endif

uint64_t look_hash(const Cell* row, bool colours)
{
    uint64_t h = 1469598103934665603ull;
#if defined(__SSE2__)
    if (colours) {
        // The same words as look_word gives, eight cells at a time.
        for (int group = 0; group < screen_cols / 8; ++group) {
            const __m128i look = look_of_eight(eight_cells(row + 8 * group));
            uint64_t words[2];
            _mm_storeu_si128(reinterpret_cast<__m128i*>(words), look);
            h = (h ^ words[0]) * 1099511628211ull;
            h = (h ^ words[1]) * 1099511628211ull;
        }
        return h | 1;
    }
#endif
    for (int w = 0; w < words_per_row; ++w)
        h = (h ^ look_word(word_of(row, w), colours)) * 1099511628211ull;
    return h | 1;
}

bool rows_look_alike(const Cell* a, const Cell* b, bool colours)
{
#if defined(__SSE2__)
    // Rows that differ mostly differ in their first cells: those first, the rest at once.
    const auto same_eight = [&](int group) {
        return _mm_cmpeq_epi8(eight_cells(a + 8 * group), eight_cells(b + 8 * group));
    };
    if (_mm_movemask_epi8(same_eight(0)) == 0xFFFF) {
        __m128i same = same_eight(1);
        for (int group = 2; group < screen_cols / 8; ++group)
            same = _mm_and_si128(same, same_eight(group));
        if (_mm_movemask_epi8(same) == 0xFFFF)
            return true;
    }
#else
    if (std::memcmp(a, b, screen_cols * sizeof(Cell)) == 0)
        return true;
#endif
    if (!colours)
        return false;
    for (int w = 0; w < words_per_row; ++w)
        if (look_word(word_of(a, w), true) != look_word(word_of(b, w), true))
            return false;
    return true;
}

#if !defined(__SSE2__)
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
#endif

CellMask first_columns(int cols)
{
    if (cols <= 0)
        return {};
    if (cols >= 64)
        return {~0ull, cols >= 128 ? ~0ull : (1ull << (cols - 64)) - 1};
    return {(1ull << cols) - 1, 0};
}

#if defined(__SSE2__)

// Eight cells at a time, each a 16-bit lane of an SSE2 register.
CellMask changed_cells(const Cell* shown, const Cell* next, bool colours)
{
    static_assert(screen_cols % 8 == 0 && 64 % 8 == 0, "eight cells never straddle the mask's two words");
    const __m128i background = _mm_set1_epi16(0x7000), zero = _mm_setzero_si128();
    CellMask mask;
    for (int group = 0; group < screen_cols / 8; ++group) {
        const __m128i s = eight_cells(shown + 8 * group), n = eight_cells(next + 8 * group);
        __m128i alike = _mm_cmpeq_epi16(s, n);
        // Two blanks in one background look alike: look_word's rule, told from the bytes
        // instead of comparing looks, which is a tenth slower.
        if (colours) {
            const __m128i same_background = _mm_cmpeq_epi16(_mm_and_si128(_mm_xor_si128(s, n), background), zero);
            alike = _mm_or_si128(alike, _mm_and_si128(_mm_and_si128(blank_of_eight(s), blank_of_eight(n)), same_background));
        }
        const uint64_t differ = static_cast<uint64_t>(~_mm_movemask_epi8(_mm_packs_epi16(alike, alike)) & 0xFF);
        const int at = 8 * group;
        if (at < 64)
            mask.low |= differ << at;
        else
            mask.high |= differ << (at - 64);
    }
    return mask;
}

#else

CellMask changed_cells(const Cell* shown, const Cell* next, bool colours)
{
    CellMask mask;
    for (int w = 0; w < words_per_row; ++w) {
        const uint64_t s = word_of(shown, w), n = word_of(next, w);
        uint64_t differ = nonzero_lanes(s ^ n);
        if (differ == 0)
            continue;
        // Two blanks in one background look alike: look_word's rule, told from the bytes
        // instead of comparing looks, which is a quarter slower.
        if (colours)
            differ &= ~(blank_lanes(s) & blank_lanes(n) & ~nonzero_lanes((s ^ n) & 0x7000700070007000ull));
        add_word(mask, w, differ);
    }
    return mask;
}

#endif

CellMask glyph_cells(const Cell* row)
{
    CellMask mask;
#if defined(__SSE2__)
    for (int group = 0; group < screen_cols / 8; ++group) {
        const __m128i blank = blank_of_eight(eight_cells(row + 8 * group));
        const uint64_t glyphs = static_cast<uint64_t>(~_mm_movemask_epi8(_mm_packs_epi16(blank, blank)) & 0xFF);
        const int at = 8 * group;
        if (at < 64)
            mask.low |= glyphs << at;
        else
            mask.high |= glyphs << (at - 64);
    }
#else
    for (int w = 0; w < words_per_row; ++w)
        add_word(mask, w, ~blank_lanes(word_of(row, w)) & lane_tops);
#endif
    return mask;
}

int blank_tail_from(const Cell* row)
{
    if (!is_blank(row[screen_cols - 1].ch))
        return screen_cols + 1;
    const uint8_t background = row[screen_cols - 1].attr & 0x70;
#if defined(__SSE2__)
    // From the right, eight cells at a time, to the first group with a cell outside the tail.
    const __m128i backgrounds = _mm_set1_epi16(0x7000), tail_background = _mm_set1_epi16(static_cast<short>(background << 8));
    for (int group = screen_cols / 8 - 1; group >= 0; --group) {
        const __m128i cells = eight_cells(row + 8 * group);
        const __m128i in_tail = _mm_and_si128(blank_of_eight(cells), _mm_cmpeq_epi16(_mm_and_si128(cells, backgrounds), tail_background));
        const uint32_t outside = ~static_cast<uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(in_tail, in_tail))) & 0xFF;
        if (outside != 0)
            return 8 * group + (31 - std::countl_zero(outside)) + 2;
    }
    return 1;
#else
    int from = screen_cols;
    while (from > 1 && is_blank(row[from - 2].ch) && (row[from - 2].attr & 0x70) == background)
        --from;
    return from;
#endif
}

RowShape row_shape(const Cell* row)
{
    RowShape shape;
#if defined(__SSE2__)
    const __m128i background = _mm_set1_epi16(0x7000), zero = _mm_setzero_si128();
    const __m128i tail_background = _mm_set1_epi16(static_cast<short>((row[screen_cols - 1].attr & 0x70) << 8));
    const __m128i first_attr = _mm_set1_epi16(static_cast<short>(row[0].attr << 8));
    __m128i attr_differs = zero;
    uint64_t glyphs[2] = {0, 0}, in_tail[2] = {0, 0};
    // Two groups of eight cells at a time, so that their bits come out sixteen at once.
    static_assert(screen_cols == 80, "five pairs of groups, the first four in the low word");
#pragma GCC unroll 5
    for (int pair = 0; pair < 5; ++pair) {
        __m128i blank[2], tail[2];
        for (int k = 0; k < 2; ++k) {
            const __m128i cells = eight_cells(row + 16 * pair + 8 * k);
            blank[k] = blank_of_eight(cells);
            tail[k] = _mm_and_si128(blank[k], _mm_cmpeq_epi16(_mm_and_si128(cells, background), tail_background));
            attr_differs = _mm_or_si128(attr_differs, _mm_xor_si128(cells, first_attr));
        }
        const int shift = 16 * (pair % 4);
        glyphs[pair / 4] |= static_cast<uint64_t>(~_mm_movemask_epi8(_mm_packs_epi16(blank[0], blank[1])) & 0xFFFF) << shift;
        in_tail[pair / 4] |= static_cast<uint64_t>(_mm_movemask_epi8(_mm_packs_epi16(tail[0], tail[1])) & 0xFFFF) << shift;
    }
    shape.glyphs = CellMask{glyphs[0], glyphs[1]};
    const __m128i attr_bytes = _mm_set1_epi16(static_cast<short>(0xFF00));
    const bool one_attr = _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(attr_differs, attr_bytes), zero)) == 0xFFFF;
    shape.attr = one_attr ? row[0].attr : -1;
    if (!is_blank(row[screen_cols - 1].ch)) {
        shape.tail_from = screen_cols + 1;
    } else {
        const CellMask outside = ~CellMask{in_tail[0], in_tail[1]} & first_columns(screen_cols);
        shape.tail_from = outside.empty() ? 1 : outside.last() + 1;
    }
#else
    shape.glyphs = glyph_cells(row);
    shape.tail_from = blank_tail_from(row);
    shape.attr = row[0].attr;
    for (int c = 1; c < screen_cols; ++c)
        if (row[c].attr != row[0].attr)
            shape.attr = -1;
#endif
    return shape;
}

} // namespace octavo::terminal
