// Rows as the frame encoder compares them: which cells change, where the blank tail starts.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "platform/terminal/frame_cells.h"
#include "platform/terminal/row_looks.h"

namespace octavo::terminal {
namespace {

using Row = std::array<Cell, screen_cols>;

// A row of `text` in `attr`, blank after it in `tail_attr`.
Row row_of(const std::string& text, uint8_t attr = 0x07, uint8_t tail_attr = 0x07)
{
    Row r;
    r.fill(Cell{' ', tail_attr});
    for (size_t i = 0; i < text.size(); ++i)
        r[i] = Cell{static_cast<uint8_t>(text[i]), attr};
    return r;
}

// The columns of a mask, in order.
std::string columns_of(const CellMask& m)
{
    std::string s;
    for (int c = m.next_after(0); c != 0; c = m.next_after(c))
        s += std::to_string(c) + " ";
    return s;
}

TEST(RowLooks, ChangedCellsSeeLooksNotBytes)
{
    const Row shown = row_of("abc");
    struct Case {
        const char* what;
        Row next;
        bool colours;
        std::string columns;
    };
    Row nul_blank = shown;
    nul_blank[70].ch = 0;
    Row blink_blank = shown;
    blink_blank[70].attr = 0x87; // blink on a blank shows nothing
    Row other_background = shown;
    other_background[79].attr = 0x17;
    Row far_glyph = shown;
    far_glyph[64].ch = 'x'; // the first column of the second word of the mask
    const Case cases[] = {
        {"same row", shown, true, ""},
        {"glyphs", row_of("abd"), true, "3 "},
        {"attribute of a glyph", row_of("abc", 0x0F), true, "1 2 3 "},
        {"NUL for a space", nul_blank, true, ""},
        {"NUL for a space, monochrome", nul_blank, false, "71 "},
        {"blink on a blank", blink_blank, true, ""},
        {"background of a blank", other_background, true, "80 "},
        {"column 65", far_glyph, true, "65 "},
    };
    for (const Case& c : cases) {
        const CellMask m = changed_cells(shown.data(), c.next.data(), c.colours);
        EXPECT_EQ(columns_of(m), c.columns) << c.what;
        EXPECT_EQ(m.count(), static_cast<int>(std::count(c.columns.begin(), c.columns.end(), ' '))) << c.what;
    }
}

TEST(RowLooks, HashesAndChangesAgreeWithTheLookOfEachWord)
{
    // Rows of few glyphs and attributes, so that blanks of every kind meet.
    uint32_t s = 12345;
    const auto next = [&](uint32_t n) { return s = s * 1103515245u + 12345u, ((s >> 16) & 0x7FFF) % n; };
    const uint8_t glyphs[] = {' ', 0, 'a', 0xB3};
    const uint8_t attrs[] = {0x07, 0x87, 0x17, 0x70, 0x0F};
    for (int k = 0; k < 200; ++k) {
        Row a, b;
        for (size_t c = 0; c < a.size(); ++c) {
            a[c] = Cell{glyphs[next(4)], attrs[next(5)]};
            b[c] = next(3) == 0 ? Cell{glyphs[next(4)], attrs[next(5)]} : a[c];
        }
        // The same row with each blank's glyph, foreground and blink changed: in colour it
        // looks the same.
        Row disguised = a;
        for (Cell& c : disguised)
            if (c.ch == ' ' || c.ch == 0)
                c = Cell{static_cast<uint8_t>(c.ch == ' ' ? 0 : ' '), static_cast<uint8_t>((c.attr & 0x70) | 0x8A)};
        for (const bool colours : {true, false}) {
            CellMask changed;
            for (int w = 0; w < words_per_row; ++w) {
                for (int lane = 0; lane < 4; ++lane) {
                    const int col = 4 * w + lane + 1;
                    const uint64_t lane_mask = 0xFFFFull << (16 * lane);
                    if (((look_word(word_of(a.data(), w), colours) ^ look_word(word_of(b.data(), w), colours)) & lane_mask) != 0)
                        changed = changed | (first_columns(col) & ~first_columns(col - 1));
                }
            }
            EXPECT_EQ(look_hash(a.data(), colours) == look_hash(b.data(), colours), changed.empty()) << k;
            EXPECT_EQ(look_hash(a.data(), colours) == look_hash(disguised.data(), colours), colours) << k;
            EXPECT_EQ(rows_look_alike(a.data(), disguised.data(), colours), colours) << k;
            const CellMask found = changed_cells(a.data(), b.data(), colours);
            EXPECT_EQ(columns_of(found), columns_of(changed)) << k << (colours ? " in colour" : " monochrome");
            EXPECT_EQ(rows_look_alike(a.data(), b.data(), colours), changed.empty()) << k;
        }
    }
}

// The encoder's rule for one cell written in a pen and the rows' looks are one rule: a
// cell fits a pen exactly where a row of it looks like a row of its glyph in that pen.
TEST(RowLooks, ACellFitsAPenWhereTheirRowsLookAlike)
{
    const uint8_t glyphs[] = {' ', 0, 'a', 0xB3};
    const uint8_t attrs[] = {0x07, 0x87, 0x17, 0x70, 0x0F, 0x1F, 0xF7};
    for (const bool colours : {true, false})
        for (const uint8_t ch : glyphs)
            for (const uint8_t attr : attrs) {
                const Cell cell{ch, attr};
                for (const uint8_t pen : attrs) {
                    Row wanted, written;
                    wanted.fill(cell);
                    written.fill(Cell{ch, pen});
                    EXPECT_EQ(fits_pen(cell, pen, colours), rows_look_alike(wanted.data(), written.data(), colours))
                        << int(ch) << " in " << int(attr) << ", pen " << int(pen) << (colours ? " in colour" : "");
                }
            }
}

TEST(RowLooks, OneCellChangedChangesTheHash)
{
    const Row a = row_of("Every cell of a row counts in its hash, wherever it stands and whatever it is.");
    for (size_t c = 0; c < a.size(); ++c)
        for (const Cell other : {Cell{'#', 0x07}, Cell{a[c].ch, 0x17}, Cell{static_cast<uint8_t>(a[c].ch ^ 0x80), 0x07}}) {
            Row b = a;
            b[c] = other;
            EXPECT_NE(look_hash(a.data(), true), look_hash(b.data(), true)) << c;
        }
}

TEST(RowLooks, MasksCountRunsAcrossTheirWords)
{
    CellMask m = first_columns(66) & ~first_columns(62); // 63 to 66
    EXPECT_EQ(m.runs(), 1);
    EXPECT_EQ(m.last(), 66);
    EXPECT_TRUE(m.has(64) && m.has(65) && !m.has(62) && !m.has(67));
    EXPECT_EQ(m.next_missing_after(63), 67);
    m = m | (first_columns(2) & ~first_columns(1)) | (first_columns(80) & ~first_columns(79));
    EXPECT_EQ(columns_of(m), "2 63 64 65 66 80 ");
    EXPECT_EQ(m.runs(), 3);
    EXPECT_EQ(m.next_after(80), 0);
    // Eight columns as bits, wherever they fall across the two words.
    for (const auto& [from, bits] : {std::pair{1, 0x02u}, {56, 0x80u}, {57, 0xC0u}, {58, 0xE0u}, {60, 0x78u},
                                     {64, 0x07u}, {67, 0x00u}, {73, 0x80u}})
        EXPECT_EQ(m.eight_from(from), bits) << from;
    EXPECT_EQ(first_columns(screen_cols).count(), screen_cols);
    EXPECT_TRUE(first_columns(0).empty());
}

TEST(RowLooks, BlankTailIsInTheLastCellsBackground)
{
    EXPECT_EQ(blank_tail_from(row_of("text").data()), 5);
    EXPECT_EQ(blank_tail_from(row_of("").data()), 1);
    EXPECT_EQ(blank_tail_from(row_of(std::string(screen_cols, 'x')).data()), screen_cols + 1);
    // Blanks in another background before the last ones are not its tail.
    Row two = row_of("text", 0x07, 0x17);
    for (int c = 40; c < screen_cols; ++c)
        two[static_cast<size_t>(c)].attr = 0x27;
    EXPECT_EQ(blank_tail_from(two.data()), 41);
    // Wherever the text ends against the groups of eight the tail is looked at in; a NUL is
    // a blank, and a blank's foreground and blink are not its background.
    for (const int length : {1, 7, 8, 9, 15, 16, 63, 64, 65, 72, 79}) {
        Row r = row_of(std::string(static_cast<size_t>(length), 'x'));
        r[static_cast<size_t>(length)] = Cell{0, 0x8E};
        EXPECT_EQ(blank_tail_from(r.data()), length + 1) << length;
    }
}

// One pass finds what the separate questions find: random rows of few glyphs and
// attributes, rows whose text ends against every group of eight, attributes a bit apart.
TEST(RowLooks, ARowsShapeAnswersAsEachQuestionDoes)
{
    std::vector<std::pair<std::string, Row>> rows;
    uint32_t s = 777;
    const auto next = [&](uint32_t n) { return s = s * 1103515245u + 12345u, ((s >> 16) & 0x7FFF) % n; };
    const uint8_t glyphs[] = {' ', 0, 'a', 0xB3};
    const uint8_t attrs[] = {0x07, 0x87, 0x17, 0x70};
    for (int k = 0; k < 100; ++k) {
        Row r;
        const bool one_attr = k % 4 == 0;
        for (Cell& c : r)
            c = Cell{glyphs[next(4)], one_attr ? uint8_t{0x17} : attrs[next(4)]};
        rows.emplace_back("random " + std::to_string(k), r);
    }
    for (const int length : {0, 1, 7, 8, 9, 63, 64, 65, 79, 80}) {
        rows.emplace_back("text of " + std::to_string(length), row_of(std::string(static_cast<size_t>(length), 'x')));
        Row other = row_of(std::string(static_cast<size_t>(length), 'x'), 0x07, 0x17);
        if (length < screen_cols)
            other[static_cast<size_t>(length)] = Cell{0, 0x8E};
        rows.emplace_back("text of " + std::to_string(length) + " before other blanks", other);
    }
    // Attributes that differ in one bit only, in the first cell and in the last.
    for (const size_t at : {size_t{0}, size_t{screen_cols - 1}}) {
        Row r = row_of("one blinks");
        r[at].attr = 0x87;
        rows.emplace_back("a blinking cell at " + std::to_string(at), r);
    }
    for (const auto& [what, r] : rows) {
        const RowShape shape = row_shape(r.data());
        int attr = r[0].attr;
        for (const Cell& c : r)
            attr = c.attr == r[0].attr ? attr : -1;
        EXPECT_EQ(columns_of(shape.glyphs), columns_of(glyph_cells(r.data()))) << what;
        EXPECT_EQ(shape.tail_from, blank_tail_from(r.data())) << what;
        EXPECT_EQ(shape.attr, attr) << what;
    }
}

} // namespace
} // namespace octavo::terminal
