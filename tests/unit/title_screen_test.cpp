// The title screen headless: backdrop, box placement and alignment, shadow, key hint.
#include <gtest/gtest.h>

#include "menus/title_screen.h"
#include "screen/screen.h"
#include "support/scripted_platform.h"

using namespace octavo;

namespace {

// Attribute bytes hold the background in the high four bits and the foreground in the low four, so
// 7 on 3 is 3 * 16 + 7 = 0x37. These values must agree with the colours set in header().
constexpr uint8_t fill = 176;
constexpr uint8_t backdrop = 0x37;   // 7 on 3
constexpr uint8_t box = 0x1F;        // frame 15 on 1
constexpr uint8_t title = 0x2E;      // text 14 on 2
constexpr uint8_t shadow = 0x38;     // 8 on the backdrop's 3
constexpr uint8_t block = 219;

// Takes plain ints and narrows them to bytes, so a test can also pass values past the valid
// ranges, such as style 12. Colours are fixed here because the expected attributes above are built
// from the same numbers.
BookHeader header(std::array<std::string, 3> lines, int align, int style, int placement)
{
    BookHeader h;
    h.title_lines = std::move(lines);
    h.title_align = static_cast<uint8_t>(align);
    h.title_frame_style = static_cast<uint8_t>(style);
    h.title_placement = static_cast<uint8_t>(placement);
    h.title_frame_fg = 15;
    h.title_frame_bg = 1;
    h.shadow_fg = 8;
    h.title_text_fg = 14;
    h.title_text_bg = 2;
    h.screen_fg = 7;
    h.screen_bg = 3;
    h.screen_fill_char = fill;
    h.bottom_fg = 0;
    h.bottom_bg = 7;
    return h;
}

// The title screen of `h` painted on a fresh screen.
struct Painted {
    // The platform must stay declared before the screen: members are initialised in declaration
    // order, and the screen is constructed from the platform.
    ScriptedPlatform platform;
    Screen screen{platform};
    explicit Painted(const BookHeader& h) { draw_title_screen(screen, h); }
    const Cell& cell(int col, int row) const { return screen.video().at(col, row); }
    // Columns count from 1 and both ends are included, hence c1 - 1 as the offset and c2 - c1 + 1
    // as the length: columns 17 to 63 give 47 characters.
    std::string part(int row, int c1, int c2) const
    {
        return screen.row_text(row).substr(static_cast<size_t>(c1 - 1), static_cast<size_t>(c2 - c1 + 1));
    }
    bool is_backdrop(int col, int row) const { return cell(col, row) == Cell{fill, backdrop}; }
};

const std::string hint = " \x18\x19 to scroll.  Enter to Choose.  Esc to Quit. ";

} // namespace

TEST(TitleScreen, EmptyTitlesPaintOnlyBackdropAndHint)
{
    // Style 6 asks for a shadow, yet with no title text neither a box nor its shadow may appear.
    Painted p(header({"", "", ""}, 0, 6, 0));
    for (int row = 1; row <= 24; ++row)
        for (int col = 1; col <= 80; ++col)
            ASSERT_TRUE(p.is_backdrop(col, row)) << col << "," << row;
    EXPECT_EQ(hint.size(), 47u);
    // The 47 characters leave 33 columns free: 16 on the left and the odd one on the right, which
    // puts the hint on columns 17 to 63.
    EXPECT_EQ(p.part(25, 17, 63), hint);
    // 0x70 is bottom_fg 0 on bottom_bg 7; the first and last cells of the hint are blanks, so only
    // their attribute shows where it ends.
    EXPECT_EQ(p.cell(17, 25).attr, 0x70);
    EXPECT_EQ(p.cell(63, 25).attr, 0x70);
    EXPECT_TRUE(p.is_backdrop(16, 25));
    EXPECT_TRUE(p.is_backdrop(64, 25));
    // The console keeps its foreground and takes the backdrop's background.
    EXPECT_EQ(p.screen.console_attribute(), 0x37);
}

TEST(TitleScreen, EmptyMiddleLineCountsAsABlankRow)
{
    // Lengths 10, 0, 6: n = 3, m = 10; centred, no shadow: x = 33, box 33..46 on rows 1..5.
    Painted p(header({"ABCDEFGHIJ", "", "abcdef"}, 0, 1, 0));
    // The box is m + 4 = 14 wide (two frame columns and a blank on each side of the text), and x =
    // (80 - 14) / 2 = 33.
    EXPECT_EQ(p.cell(33, 1).ch, 218);
    EXPECT_EQ(p.cell(46, 5).ch, 217);
    EXPECT_EQ(p.cell(33, 1).attr, box);
    EXPECT_TRUE(p.is_backdrop(32, 3));
    EXPECT_TRUE(p.is_backdrop(47, 3));
    EXPECT_TRUE(p.is_backdrop(40, 6));
    EXPECT_EQ(p.part(2, 34, 45), " ABCDEFGHIJ ");
    EXPECT_EQ(p.part(3, 34, 45), std::string(12, ' '));
    // The blank row still carries the text colours, not the frame's.
    EXPECT_EQ(p.cell(34, 3).attr, title);
    EXPECT_EQ(p.part(4, 34, 45), "   abcdef   ");
}

TEST(TitleScreen, Alignments)
{
    struct Case {
        int align;
        std::string second_row;   // columns x + 1 .. x + m + 2
    };
    // The seven characters stand in m + 2 = 12 columns. Centring splits the 5 spare blanks into 2
    // before and 3 after; left and right alignment keep one blank between text and frame.
    const Case cases[] = {
        {0, "  1234567   "},
        {1, " 1234567    "},
        {2, "    1234567 "},
    };
    for (const Case& c : cases) {
        Painted p(header({"ABCDEFGHIJ", "1234567", ""}, c.align, 2, 0));
        SCOPED_TRACE(c.align);
        EXPECT_EQ(p.part(3, 34, 45), c.second_row);
        EXPECT_EQ(p.cell(33, 1).ch, 201);
        // The bottom frame is on row 4, not 5: an empty last line adds no row, unlike an empty
        // line between two filled ones.
        EXPECT_EQ(p.cell(46, 4).ch, 188);
    }
}

TEST(TitleScreen, CentredBoxWithAndWithoutShadow)
{
    const std::string line42(42, 'T');
    {
        // With 42 characters the box is 46 wide and starts at (80 - 46) / 2 = 17, so it covers
        // columns 17 to 62.
        Painted p(header({line42, "x", ""}, 0, 1, 0));
        EXPECT_EQ(p.cell(17, 1).ch, 218);
        EXPECT_EQ(p.cell(62, 4).ch, 217);
        EXPECT_TRUE(p.is_backdrop(16, 2));
        EXPECT_TRUE(p.is_backdrop(63, 2));
        EXPECT_TRUE(p.is_backdrop(63, 5));
    }
    {
        Painted p(header({line42, "x", ""}, 0, 6, 0));   // style 1 with a shadow
        EXPECT_EQ(p.cell(17, 1).ch, 218);
        EXPECT_EQ(p.cell(62, 4).ch, 217);
        // The shadow is offset by one row and one column: it starts on row 2 beside the box and on
        // column 18 below it, leaving (63, 1) and (17, 5) to the backdrop. The box itself does not
        // move for it.
        EXPECT_TRUE(p.is_backdrop(63, 1));
        for (int row = 2; row <= 4; ++row)
            EXPECT_EQ(p.cell(63, row), (Cell{block, shadow})) << row;
        for (int col = 18; col <= 63; ++col)
            EXPECT_EQ(p.cell(col, 5), (Cell{block, shadow})) << col;
        EXPECT_TRUE(p.is_backdrop(17, 5));
        EXPECT_TRUE(p.is_backdrop(64, 5));
        EXPECT_TRUE(p.is_backdrop(64, 2));
        EXPECT_EQ(p.part(2, 18, 61), " " + line42 + " ");
    }
}

TEST(TitleScreen, LeftAndRightPlacement)
{
    struct Case {
        int style, placement;
        int left, right;
        int shadow_column;   // 0: none
    };
    // The box is 14 wide. On the left it starts at column 2 with or without a shadow; on the right
    // the shadow takes column 79 and pushes the box one column left, so column 80 stays free in
    // both cases.
    const Case cases[] = {
        {1, 1, 2, 15, 0},
        {6, 1, 2, 15, 16},
        {1, 2, 66, 79, 0},
        {6, 2, 65, 78, 79},
    };
    for (const Case& c : cases) {
        Painted p(header({"0123456789", "", ""}, 1, c.style, c.placement));   // m = 10
        // Style and placement are folded into one number for the failure message: 62 means style
        // 6, placement 2.
        SCOPED_TRACE(c.style * 10 + c.placement);
        EXPECT_EQ(p.cell(c.left, 1).ch, 218);
        EXPECT_EQ(p.cell(c.right, 3).ch, 217);
        EXPECT_TRUE(p.is_backdrop(c.left - 1, 2));
        EXPECT_EQ(p.part(2, c.left + 1, c.left + 12), " 0123456789 ");
        if (c.shadow_column) {
            EXPECT_EQ(p.cell(c.shadow_column, 2), (Cell{block, shadow}));
            // One title line makes a box of rows 1 to 3, so row 4 is the shadow's bottom row.
            EXPECT_EQ(p.cell(c.shadow_column, 4), (Cell{block, shadow}));
            EXPECT_TRUE(p.is_backdrop(c.shadow_column + 1, 2));
        } else {
            EXPECT_TRUE(p.is_backdrop(c.right + 1, 2));
        }
    }
    // Right placement without shadow leaves the last column to the backdrop.
    Painted p(header({"0123456789", "", ""}, 1, 1, 2));
    EXPECT_TRUE(p.is_backdrop(80, 1));
}

TEST(TitleScreen, FullWidth)
{
    {
        // No shadow, right-aligned: the text ends on column 78, a blank on 79, the frame on 80.
        Painted p(header({"Right", "", ""}, 2, 1, 3));
        EXPECT_EQ(p.cell(1, 1).ch, 218);
        EXPECT_EQ(p.cell(80, 3).ch, 217);
        EXPECT_EQ(p.part(2, 74, 80), "Right \xb3");
        EXPECT_EQ(p.cell(79, 2).attr, title);
        EXPECT_EQ(p.part(2, 2, 3), "  ");
    }
    {
        // No shadow, centred in 78.
        Painted p(header({"ab", "", ""}, 0, 1, 3));
        EXPECT_EQ(p.part(2, 2, 79), std::string(38, ' ') + "ab" + std::string(38, ' '));
    }
    {
        // Shadow, centred: 74 characters on columns 2..75; 76 and 77 keep the box colours.
        const std::string t(70, 'C');
        Painted p(header({t, "", ""}, 0, 6, 3));
        // With a shadow the frame ends on column 78 and the inside is 76 wide, but centring uses
        // only 74 of it: 70 characters with 2 blanks on each side.
        EXPECT_EQ(p.part(2, 2, 75), "  " + t + "  ");
        EXPECT_EQ(p.cell(75, 2).attr, title);
        EXPECT_EQ(p.cell(76, 2), (Cell{' ', box}));
        EXPECT_EQ(p.cell(77, 2), (Cell{' ', box}));
        EXPECT_EQ(p.cell(78, 2).ch, 179);
        EXPECT_EQ(p.cell(79, 2), (Cell{block, shadow}));
        EXPECT_EQ(p.cell(79, 3), (Cell{block, shadow}));
        EXPECT_EQ(p.cell(2, 4), (Cell{block, shadow}));
        EXPECT_EQ(p.cell(79, 4), (Cell{block, shadow}));
        EXPECT_TRUE(p.is_backdrop(1, 4));
        EXPECT_TRUE(p.is_backdrop(80, 2));
    }
    {
        // Shadow, left-aligned: one blank, 74 columns, one blank on columns 2..77.
        Painted p(header({"Left", "", ""}, 1, 6, 3));
        // Left alignment fills the whole inside, 1 + 74 + 1 = 76 columns, so here column 77 has
        // the text colours that the centred case leaves out.
        EXPECT_EQ(p.part(2, 2, 77), " Left" + std::string(71, ' '));
        EXPECT_EQ(p.cell(77, 2).attr, title);
        EXPECT_EQ(p.cell(78, 1).ch, 191);
    }
}

// The ends of the style ranges: 0 and 4 are the first and last frames, 5 and 9 the same
// with a shadow; 10 is past the range.
TEST(TitleScreen, FrameStylesAtTheEndsOfTheirRange)
{
    struct Case {
        int style;
        uint8_t top_left, top, side, bottom_right;
        // Within the loop c.shadow is this flag, while plain shadow is still the attribute
        // constant.
        bool shadow;
    };
    const Case cases[] = {
        {0, ' ', ' ', ' ', ' ', false},
        {4, 213, 205, 179, 190, false},
        {5, ' ', ' ', ' ', ' ', true},
        {9, 213, 205, 179, 190, true},
        {10, ' ', ' ', ' ', ' ', false},
    };
    const std::string line42(42, 'T');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        Painted p(header({line42, "x", ""}, 0, c.style, 0));
        // Blank frames are compared with their attribute too: styles 0, 5 and 10 show no line
        // characters but still paint the border in the box colours.
        EXPECT_EQ(p.cell(17, 1), (Cell{c.top_left, box}));
        EXPECT_EQ(p.cell(40, 1), (Cell{c.top, box}));
        EXPECT_EQ(p.cell(17, 2), (Cell{c.side, box}));
        EXPECT_EQ(p.cell(62, 4), (Cell{c.bottom_right, box}));
        EXPECT_EQ(p.part(2, 18, 61), " " + line42 + " ");
        if (c.shadow) {
            EXPECT_EQ(p.cell(63, 2), (Cell{block, shadow}));
            EXPECT_EQ(p.cell(18, 5), (Cell{block, shadow}));
        } else {
            EXPECT_TRUE(p.is_backdrop(63, 2));
            EXPECT_TRUE(p.is_backdrop(18, 5));
        }
    }
}

TEST(TitleScreen, ValuesBeyondTheirRangesDrawAsTheFirstOfTheirKind)
{
    const std::array<std::string, 3> lines{"Title", "of the book", ""};
    // Alignment 7, style 12 and placement 9 must each fall back to 0, so the two screens have to
    // match cell for cell.
    Painted odd(header(lines, 7, 12, 9));
    Painted plain(header(lines, 0, 0, 0));
    EXPECT_EQ(odd.screen.video(), plain.screen.video());
    // Equality alone would also hold if both screens were wrong in the same way, so one row is
    // pinned to its text: 5 characters centred in 11 + 2 columns.
    EXPECT_EQ(plain.part(2, 33, 45), "    Title    ");
}
