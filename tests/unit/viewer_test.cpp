// The viewer loop headless: status line, scrolling and its clamp, the redraw rule, M, the
// mouse and the help window.
#include <gtest/gtest.h>

#include "viewer/status_line.h"
#include "viewer/viewer.h"
#include "support/viewer_fixture.h"

using namespace octavo;
using namespace octavo::testing;

namespace {

// A piece of status text and the column, counted from 1, where it starts.
struct Item {
    std::string text;
    int column;
};

// Lays the items over 80 blanks and compares the complete row, so a stray character between two
// items fails as surely as a misplaced item.
void expect_items(std::string_view status, const std::vector<Item>& items)
{
    // A failed ASSERT leaves only this helper, not the calling test, so later calls in that test
    // still run.
    ASSERT_EQ(status.size(), 80u);
    std::string expected(80, ' ');
    for (const Item& item : items)
        expected.replace(item.column - 1, item.text.size(), item.text);
    EXPECT_EQ(std::string(status), expected);
}

} // namespace

TEST(StatusLine, TextsHaveTheirItemsAtTheirColumns)
{
    const std::string up = "\x18", down = "\x19";
    expect_items(status_text(true, 1), {{"Top=", 2}, {up, 14}, {down, 16}, {"PgDn", 18}, {"PgUp", 23},
                                        {"<H>yperTxt", 29}, {"<F>ind", 41}, {"<N>ext", 49}, {"<M>ore", 57},
                                        {"<Q>uit", 65}, {"F1-Help", 73}});
    // Without printing, the first text offers <G>oto where the printing text has <M>ore; with
    // printing, Goto moves to the second text.
    expect_items(status_text(false, 1), {{"Top=", 2}, {up, 14}, {down, 16}, {"PgDn", 18}, {"PgUp", 23},
                                         {"-Scroll", 28}, {"<H>yperT", 36}, {"<Q>uit", 45}, {"<F>ind", 52},
                                         {"<N>ext", 59}, {"<G>oto", 66}, {"F1-Help", 73}});
    expect_items(status_text(true, 2), {{"Top=", 2}, {"<G>oto#", 16}, {"<P>rintScreen", 24}, {"<Alt-P>rint", 38},
                                        {"All", 50}, {"<Alt-D>isk", 54}, {"<M>ore", 65}, {"F1-Help", 73}});
}

TEST(StatusLine, PositionFieldOverTheBlanksFromColumnSeven)
{
    struct Case {
        int lines;
        std::vector<int> keys;
        std::string field;
    };
    // Rows 1 to 24 hold text, so the last allowed top line is lines - 23: 100 gives 77 and 790
    // gives 767. Shorter chapters stay at 1, even one with no lines.
    const Case cases[] = {
        {10, {}, "1/10"},
        {0, {}, "1/0"},
        {100, {key::end}, "77/100"},
        {790, {key::end}, "767/790"},
        {312, {key::down, key::down, key::down, key::down}, "5/312"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        ViewerRun run(one_chapter(numbered_lines(c.lines)));
        for (int k : c.keys)
            run.platform.key(k);
        run.platform.key('q');
        ASSERT_EQ(run.run(), 0);
        const std::string status = run.row(25);
        std::string expected(status_text(false, 1));
        // Index 6 is column 7. The field may run to column 13, just before the arrow on 14, and
        // "767/790" with its 7 characters fills that space exactly.
        expected.replace(6, c.field.size(), c.field);
        EXPECT_EQ(status, expected);
        for (int col = 1; col <= 80; ++col)
            EXPECT_EQ(run.frame(-1).at(col, 25).attr, status_attr) << col;
        if (c.lines == 790) {
            EXPECT_EQ(run.row(1).substr(0, 9), "line 767 ");
            EXPECT_EQ(run.row(24).substr(0, 9), "line 790 ");
        }
    }
}

TEST(Viewer, ShortChapterStaysAtLineOneWithTheRestCleared)
{
    ViewerRun run(one_chapter(numbered_lines(10)));
    run.keys({key::down, key::pg_down, key::end, 'q'});
    ASSERT_EQ(run.run(), 0);
    // Frame i is the screen while event i is awaited: frame 0 comes before Down, frame 3 after
    // End. None of the three keys may move a chapter that fits on the screen.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(position_of(run.row(25, i)), "1/10");
        EXPECT_EQ(run.row(1, i).substr(0, 7), "line 1 ");
        EXPECT_EQ(run.row(10, i).substr(0, 8), "line 10 ");
        for (int row = 11; row <= 24; ++row) {
            EXPECT_EQ(run.row(row, i), std::string(80, ' '));
            // The rows below the text must be cleared in the text colours, not merely hold blanks.
            EXPECT_EQ(run.frame(i).at(40, row).attr, text_attr);
        }
    }
}

TEST(Viewer, EmptyChapterDrawsNothing)
{
    ViewerRun run(one_chapter({}));
    run.keys({key::down, 'q'});
    ASSERT_EQ(run.run(), 0);
    for (int row = 1; row <= 24; ++row)
        EXPECT_EQ(run.row(row), std::string(80, ' '));
    EXPECT_EQ(position_of(run.row(25)), "1/0");
}

TEST(Viewer, ScrollingKeysAndTheirLimits)
{
    struct Case {
        const char* name;
        std::string go_to; // a start line through G; empty: stay at line 1
        std::vector<int> keys;
        int top;
    };
    // A page is 24 lines: 10 + 24 = 34 and 50 - 24 = 26. Results are clamped to 1..77 for 100
    // lines, so 70 + 24 = 94 becomes 77 and 10 - 24 becomes 1.
    const Case cases[] = {
        {"End", "", {key::end}, 77},
        {"PgDn stops at the last screen", "70", {key::pg_down}, 77},
        {"PgDn", "10", {key::pg_down}, 34},
        {"PgUp not below 1", "10", {key::pg_up}, 1},
        {"PgUp", "50", {key::pg_up}, 26},
        {"Up on line 1", "", {key::up}, 1},
        {"Down at the end", "", {key::end, key::down}, 77},
        {"Home", "60", {key::home}, 1},
        {"Down, Down, Up", "", {key::down, key::down, key::up}, 2},
        {"mouse down, mouse down, mouse up", "", {key::mouse_down, key::mouse_down, key::mouse_up}, 2},
        {"Space pages down like PgDn", "10", {key::space}, 34},
        {"Space stops at the last screen", "70", {key::space}, 77},
        {"b pages up like PgUp", "50", {'b'}, 26},
        {"b not below 1", "10", {'b'}, 1},
        {"j, j, k move a line like Down, Down, Up", "", {'j', 'j', 'k'}, 2},
        {"k on line 1", "", {'k'}, 1},
        {"j at the end", "", {key::end, 'j'}, 77},
        {"capitals B, J, K and Space's neighbours do nothing", "50", {'B', 'J', 'K'}, 50},
        {"left button and sideways moves do nothing", "5",
         {key::mouse_left, key::mouse_left_move, key::mouse_right_move, 'x'}, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ViewerRun run(one_chapter(numbered_lines(100)));
        // G opens a prompt that takes the digits up to Enter; these events must be queued before
        // the keys under test.
        if (!c.go_to.empty())
            run.type("g" + c.go_to + "\r");
        for (int k : c.keys)
            run.platform.key(k);
        run.platform.key('q');
        ASSERT_EQ(run.run(), 0);
        const std::string top = std::to_string(c.top);
        EXPECT_EQ(position_of(run.row(25)), top + "/100");
        EXPECT_EQ(run.row(1).substr(0, 5 + top.size() + 1), "line " + top + " ");
        // Row 24 must still hold a line, which shows that the clamp leaves no empty rows at the
        // end of the chapter.
        EXPECT_EQ(run.row(24).substr(0, 5), "line ");
    }
}

TEST(Viewer, RightButtonAndEscLeave)
{
    for (int k : std::initializer_list<int>{key::mouse_right, key::esc, 'Q', 'q'}) {
        ViewerRun run(one_chapter(numbered_lines(30)));
        run.keys({key::down, k});
        EXPECT_EQ(run.run(), 0) << k; // a key after them would be left unread
        // An empty script shows that the leaving key itself was read and that the loop did not
        // stop earlier.
        EXPECT_TRUE(run.platform.script_done());
    }
}

// A pass that changes nothing rewrites only row 25: marks put into video memory while the
// reader waits survive such a pass on rows 1 to 24 and are gone after a real redraw.
TEST(Viewer, PassThatChangesNothingTouchesOnlyTheStatusRow)
{
    // Printing is enabled so that M really switches the status text; even then only row 25 may be
    // rewritten.
    ViewerRun run(one_chapter(numbered_lines(100), true));
    // The frame is recorded before the marks of the same wait are made, so frame i shows the marks
    // left by wait i - 1. That is why the checks start at frame 1.
    run.platform.while_waiting = [&] {
        for (int row = 1; row <= 25; ++row)
            run.r().screen.video().at(80, row) = Cell{'#', 0x5A};
    };
    // Events: Up on line 1, left button, x, M, F1's closing key comes from the help window.
    run.keys({key::up, key::mouse_left, 'x', 'm', key::down, 'q'});
    ASSERT_EQ(run.run(), 0);
    // Frames 1 to 4 follow Up, the left button, x and M. Column 80 of row 25 is a status blank
    // again in each of them, as that row is redrawn on every pass.
    for (int i = 1; i <= 4; ++i) {
        SCOPED_TRACE(i);
        for (int row = 1; row <= 24; ++row)
            EXPECT_EQ(run.frame(i).at(80, row), (Cell{'#', 0x5A})) << row;
        EXPECT_EQ(run.frame(i).at(80, 25), (Cell{' ', status_attr}));
    }
    // After Down every row was drawn again.
    for (int row = 1; row <= 24; ++row)
        EXPECT_EQ(run.frame(5).at(80, row), (Cell{' ', text_attr})) << row;
}

TEST(Viewer, MoreSwitchesStatusTextsOnlyWithPrinting)
{
    struct Case {
        bool print;
        int presses;
        int choice;
    };
    // With printing, M alternates between texts 1 and 2, so an odd number of presses ends on 2.
    // Without printing there is just the one text and the choice stays 1.
    const Case cases[] = {{false, 1, 1}, {false, 2, 1}, {true, 1, 2}, {true, 2, 1}, {true, 3, 2}};
    for (const Case& c : cases) {
        ViewerRun run(one_chapter(numbered_lines(40), c.print));
        for (int i = 0; i < c.presses; ++i)
            run.platform.key('M');
        run.platform.key('q');
        ASSERT_EQ(run.run(), 0);
        std::string expected(status_text(c.print, c.choice));
        expected.replace(6, 4, "1/40");
        EXPECT_EQ(run.row(25), expected) << c.print << " " << c.presses;
    }
}

TEST(Viewer, HelpWindowShowsEveryCommandAndGivesTheScreenBack)
{
    ViewerRun run(one_chapter(numbered_lines(40)));
    // Frame 0 is the plain screen, 1 and 2 show the help window, and 3, the last, follows the key
    // that closes it.
    run.keys({key::f1, key::mouse_down, 'z', 'q'});
    ASSERT_EQ(run.run(), 0);
    const char* rows[] = {
        "Quit              -   Q Esc  or the right button",
        "Scroll            -   \x18\x19 PgUp PgDn Home End  j k Space b",
        "HyperText         -   H      [if visible]  or click it",
        "Goto Line#        -   G",
        "Find              -   F      / ?  from the screen, wraps",
        "Find Next         -   N      Enter at / ?  repeats it",
        "Find in the Book  -   Alt-F",
        "Next/Prev Chapter -   ] [    [from the menu]",
        "Print Screen      -   P      [if enabled]",
        "Print All         -   Alt-P  [if enabled]",
        "Print to Disk     -   Alt-D  [if enabled]",
        "More Information  -   M",
    };
    // Frame 1: the help window waiting; the mouse movement (frame 2) does not close it.
    for (int i : {1, 2}) {
        // The window is 61 columns wide from column 10 to 70. Its borders are on rows 7 and 20,
        // with the twelve commands on rows 8 to 19 between them.
        EXPECT_EQ(run.row(7, i).substr(9, 61), "\xC9" + std::string(59, '\xCD') + "\xBB");
        EXPECT_EQ(run.row(20, i).substr(9, 61), "\xC8" + std::string(59, '\xCD') + "\xBC");
        for (int k = 0; k < 12; ++k) {
            std::string inside = std::string(rows[k]);
            // Longer text would be cut by the resize below and the comparison would then miss its
            // end. The row adds up as border, blank, 58 characters, border: 61.
            ASSERT_LE(inside.size(), 58u) << k;
            inside.resize(58, ' ');
            EXPECT_EQ(run.row(8 + k, i).substr(9, 61), "\xBA " + inside + "\xBA") << k;
        }
        // Help colours of a single-chapter book are the status colours.
        EXPECT_EQ(run.frame(i).at(12, 8).attr, status_attr);
    }
    // 'z' closed it; the text under it is back without a redraw.
    EXPECT_EQ(run.frame(-1), run.frame(0));
}

TEST(Viewer, FindBeforeAnySearchPromptsLikeF)
{
    for (int k : std::initializer_list<int>{'n', 'N', 'f'}) {
        ViewerRun run(one_chapter(numbered_lines(40)));
        // Enter ends the prompt with nothing typed, so that q reaches the viewer loop and is not
        // taken as search text.
        run.keys({k, '\r', 'q'});
        ASSERT_EQ(run.run(), 0);
        // The prompt takes over columns 1 to 40 (6 characters and 34 blanks) and leaves the right
        // half of the status text standing, as the next check confirms.
        EXPECT_EQ(run.row(25, 1).substr(0, 40), "Find :" + std::string(34, ' ')) << k;
        EXPECT_EQ(run.row(25, 1).substr(40), std::string(status_text(false, 1)).substr(40));
    }
}

TEST(Viewer, PrintKeysWorkOnlyWithPrintingEnabled)
{
    // Builds the expected printout for a closed range of line numbers, each line ended by CR and
    // LF.
    const auto lines_from = [](int first, int last) {
        std::string s;
        for (int n = first; n <= last; ++n)
            s += "line " + std::to_string(n) + "\r\n";
        return s;
    };
    const auto printed = [](const ViewerRun& run) {
        return std::string(run.platform.printed.begin(), run.platform.printed.end());
    };
    {
        // P prints the lines on screen after scrolling; Alt-P the whole chapter.
        ViewerRun run(one_chapter(numbered_lines(30), true));
        run.keys({key::down, key::down, 'p', key::alt_p, 'q'});
        ASSERT_EQ(run.run(), 0);
        EXPECT_EQ(printed(run), lines_from(3, 26) + "\f\r\n" + lines_from(1, 30) + "\f\r\n");
    }
    {
        ViewerRun run(one_chapter(numbered_lines(30), false));
        run.keys({'p', 'P', key::alt_p, key::alt_d, 'q'});
        ASSERT_EQ(run.run(), 0);
        EXPECT_TRUE(run.platform.printed.empty());
        // Frames 1 to 4 follow the four print keys. Since complete frames are compared, a prompt
        // on any row would show up.
        for (int i = 1; i < 5; ++i)
            EXPECT_EQ(run.frame(i), run.frame(0)) << i; // no prompt, no message
    }
    {
        // Alt-D asks for a file name.
        ViewerRun run(one_chapter(numbered_lines(30), true));
        run.keys({key::alt_d, '\r', 'q'});
        ASSERT_EQ(run.run(), 0);
        // Frame 1 is taken while the file name is awaited, before Enter answers the prompt with an
        // empty name.
        EXPECT_EQ(run.row(20, 1).substr(0, 11), "Filename : ");
    }
}

TEST(Viewer, HypertextOnlyWithDefinitionsAndWordsOnTheScreen)
{
    auto lines = numbered_lines(60);
    lines[1] = "see the |modem| here";
    pack::BookSource with = one_chapter(lines);
    pack::DefinitionsSource definitions;
    definitions.window_fg = 0;
    definitions.window_bg = 7;
    pack::DefinitionSource modem;
    modem.word = "MODEM";
    modem.lines = {"A modem joins two machines."};
    definitions.entries.push_back(modem);
    with.definitions = definitions;
    {
        // The one word on screen opens at once; the screen comes back as it was.
        ViewerRun run(with);
        // h opens the definition (frame 1), x closes it (frame 2) and q leaves.
        run.keys({'h', 'x', 'q'});
        ASSERT_EQ(run.run(), 0);
        bool shown = false;
        // The text is searched for on all 25 rows, so the test does not depend on where the window
        // is placed.
        for (int row = 1; row <= 25; ++row)
            shown |= run.row(row, 1).find("A modem joins two machines.") != std::string::npos;
        EXPECT_TRUE(shown);
        EXPECT_EQ(run.frame(-1), run.frame(0));
        EXPECT_FALSE(run.r().screen.slot_in_use(9));
    }
    {
        // Scrolled past the word: H does nothing.
        ViewerRun run(with);
        run.keys({key::pg_down, 'h', 'q'});
        ASSERT_EQ(run.run(), 0);
        EXPECT_EQ(run.frame(2), run.frame(1));
    }
    {
        // No definitions block: H does nothing, whatever is on the screen.
        ViewerRun run(one_chapter(lines));
        // The marked word is on the screen this time, so only the absent definitions can keep H
        // from acting.
        run.keys({'h', 'q'});
        ASSERT_EQ(run.run(), 0);
        EXPECT_EQ(run.frame(1), run.frame(0));
    }
}
