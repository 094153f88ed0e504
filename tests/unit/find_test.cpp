// Find, find next and go to line in a running viewer: case folding, markup, hit columns,
// hits near the end, and the number conversion of go to line.
#include <gtest/gtest.h>

#include "support/viewer_fixture.h"
#include "viewer/status_line.h"

using namespace octavo;
using namespace octavo::testing;

namespace {

// The top line shown when the last key was read.
int top_of(const ViewerRun& run)
{
    const std::string field = position_of(run.row(25));
    return std::stoi(field.substr(0, field.find('/')));
}

// Columns of row `row` in the hit colours, as 1-based "first-last"; empty when none.
std::string hit_columns(const ViewerRun& run, int row)
{
    int first = 0, last = 0;
    for (int col = 1; col <= 80; ++col)
        if (run.frame(-1).at(col, row).attr == hit_attr) {
            if (!first)
                first = col;
            last = col;
        }
    return first ? std::to_string(first) + "-" + std::to_string(last) : "";
}

std::vector<std::string> lines_with(int count, std::initializer_list<std::pair<int, std::string>> special)
{
    std::vector<std::string> lines = numbered_lines(count, "plain ");
    for (const auto& [n, text] : special)
        lines[n - 1] = text;
    return lines;
}

} // namespace

TEST(Find, CasesFromLineOne)
{
    struct Case {
        const char* name;
        std::string typed;
        int top;                 // line on row 1 afterwards
        std::string highlight;   // its columns on row 1
        std::string row1;        // start of row 1
    };
    const auto lines = lines_with(40, {{3, "the MODEM hums"},
                                       {5, "na\x8b" "ve and \x81" "ber"},
                                       {7, "a mo`dem` line"},
                                       {9, "ab `cd` efghijklmn target here"},
                                       {11, "two words two words"},
                                       {13, "a `lit` ~| line with target"},
                                       {15, "The |modem| is `fast`."},
                                       {17, "`Note:` see"}});
    const Case cases[] = {
        {"folds a to z", "modem", 3, "5-9", "the MODEM hums"},
        {"folds the typed text too", "MoDeM", 3, "5-9", "the MODEM hums"},
        {"bytes above 127 unchanged and their letters folded", "NA\x8b" "VE", 5, "1-5", "na\x8b" "ve"},
        {"no folding beyond z", "\x9a" "BER", 1, "", "plain 1"},
        {"markup inside a word hides it", "modem l", 1, "", "plain 1"},
        {"markup can be matched", "o`d", 7, "4-5", "a modem line"},
        {"hit at position 20 after two back-quotes", "target", 9, "18-23", "ab cd efghijklmn target"},
        {"not found stays", "absent", 1, "", "plain 1"},
        {"empty text finds nothing", "", 1, "", "plain 1"},
        {"first occurrence in a line", "words", 11, "5-9", "two words two"},
        {"a literal line is found and shown as it is, with no highlight", "with target", 13, "",
         "a `lit` | line with target"},
        {"a back-quote that starts the match takes no column", "`fast", 15, "16-19", "The  modem  is fast."},
        {"and one that ends it none either", "fast`", 15, "16-19", "The  modem  is fast."},
        {"a match from the line's first back-quote", "`note", 17, "1-4", "Note: see"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ViewerRun run(one_chapter(lines));
        run.type("f" + c.typed + "\r").keys({'q'});
        ASSERT_EQ(run.run(), 0);
        EXPECT_EQ(top_of(run), c.top);
        EXPECT_EQ(hit_columns(run, 1), c.highlight);
        EXPECT_EQ(run.row(1).substr(0, c.row1.size()), c.row1);
        for (int row = 2; row <= 24; ++row)
            EXPECT_EQ(hit_columns(run, row), "") << row;
    }
}

// The hit's own line draws its word after the highlight; the lines after paint it again,
// and the last row has none after it.
TEST(Find, AHitInAHypertextWordIsHighlightedOnAnyRow)
{
    auto lines = numbered_lines(24, "plain ");
    lines[0] = "|top| first";
    lines[11] = "mid |middle| x";
    lines[23] = "last |bottom|";
    const struct {
        std::string typed;
        int row;
        std::string columns;
    } cases[] = {{"top", 1, "2-4"}, {"middle", 12, "6-11"}, {"bottom", 24, "7-12"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        ViewerRun run(one_chapter(lines));
        run.type("f" + c.typed + "\r").keys({'q'});
        ASSERT_EQ(run.run(), 0);
        EXPECT_EQ(hit_columns(run, c.row), c.columns);
    }
}

TEST(Find, HighlightIsTheMatchedTextInItsOwnCase)
{
    ViewerRun run(one_chapter(lines_with(40, {{6, "see the MoDeM"}})));
    run.type("f" "modem\r").keys({'q'});
    ASSERT_EQ(run.run(), 0);
    EXPECT_EQ(run.row(1).substr(0, 13), "see the MoDeM");
    EXPECT_EQ(hit_columns(run, 1), "9-13");
}

TEST(Find, NextWalksTheHitsWithoutWrapping)
{
    const auto lines = lines_with(100, {{3, "key one"}, {50, "KEY two"}, {95, "a key three"}, {98, "key four"}});
    ViewerRun run(one_chapter(lines));
    run.type("fkey\r").keys({'n', 'n', 'n', 'n', key::down, 'q'});
    ASSERT_EQ(run.run(), 0);
    // Frames as each key was read: the one after the prompt's Enter shows the first hit.
    const size_t after_find = std::string("fkey\r").size();
    struct Step {
        int top;
        int hit_row;
    };
    const Step steps[] = {{3, 1}, {50, 1}, {77, 19}, {77, 22}, {77, 0}};
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(i);
        const int frame = static_cast<int>(after_find + i);
        const std::string field = position_of(run.row(25, frame));
        EXPECT_EQ(field, std::to_string(steps[i].top) + "/100");
        for (int row = 1; row <= 24; ++row) {
            bool lit = false;
            for (int col = 1; col <= 80; ++col)
                lit |= run.frame(frame).at(col, row).attr == hit_attr;
            EXPECT_EQ(lit, row == steps[i].hit_row) << row;
        }
    }
    // The highlight lives for one redraw: Down after the last N leaves none.
    for (int row = 1; row <= 24; ++row)
        EXPECT_EQ(hit_columns(run, row), "");
    EXPECT_EQ(top_of(run), 77);
}

TEST(Find, NextAfterScrollingStartsBelowTheTopLine)
{
    const auto lines = lines_with(100, {{3, "key one"}, {12, "key two"}, {30, "key three"}});
    ViewerRun run(one_chapter(lines));
    // After the hit on 3, Down makes 4 the top line, and N searches from 5.
    run.type("fkey\r").keys({key::down, 'n', 'q'});
    ASSERT_EQ(run.run(), 0);
    EXPECT_EQ(top_of(run), 12);
    // G 12 then N: the top line 12 itself is passed over.
    ViewerRun again(one_chapter(lines));
    again.type("fkey\r").type("g12\r").keys({'n', 'q'});
    ASSERT_EQ(again.run(), 0);
    EXPECT_EQ(top_of(again), 30);
}

// / and ?: from the screen round the chapter; Enter alone repeats; a note until the next key.
TEST(Find, SearchFromTheScreenWrapsAndSaysSo)
{
    const auto lines = lines_with(100, {{3, "key one"}, {50, "KEY two"}, {95, "a key three"}, {98, "key four"}});
    struct Case {
        const char* name;
        std::string typed;       // then q
        int top;                 // position field when q was read
        int hit_row;             // row of the highlight; 0: none
        std::string note;        // from column 18 of row 25; empty: the status text there
    };
    const Case cases[] = {
        {"forward from the line after the top", "/key\r", 3, 1, ""},
        {"the top line itself is passed over", "g50\r/key\r", 77, 19, ""},
        {"Enter alone repeats it", "/key\r/\r", 50, 1, ""},
        {"forward near the end, from the hit", "/key\r/\r/\r/\r", 77, 22, ""},
        {"after a line past the last screen, from the top line shown", "g97\r/key\r", 77, 19, ""},
        {"backward from the top line shown", "g97\r?key\r", 50, 1, ""},
        {"from the hit while it stands highlighted", "/key\r/\r/\r" "m/\r", 77, 22, ""},
        {"forward past the end wraps", "/key\r/\r/\r/\r/\r", 3, 1, "Search wrapped"},
        {"backward from line 1 wraps to the last hit", "?key\r", 77, 22, "Search wrapped"},
        {"backward from the screen", "g60\r?key\r", 50, 1, ""},
        {"backward repeats with Enter", "g60\r?key\r?\r", 3, 1, ""},
        {"? repeats what / looked for, backward", "g60\r/key\r?\r", 50, 1, ""},
        {"a single hit on the top line is found round the chapter", "g50\r/two\r", 50, 1, "Search wrapped"},
        {"case is folded", "/KEY THREE\r", 77, 19, ""},
        {"not found stays", "g10\r/absent\r", 10, 0, "Not found"},
        {"the next key clears the note", "g10\r/absent\r" "\x7f", 10, 0, ""},
        {"Enter alone before any search does nothing", "/\r", 1, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ViewerRun run(one_chapter(lines));
        run.type(c.typed).keys({'q'});
        ASSERT_EQ(run.run(), 0);
        EXPECT_EQ(top_of(run), c.top);
        for (int row = 1; row <= 24; ++row)
            EXPECT_EQ(hit_columns(run, row) != "", row == c.hit_row) << row;
        std::string expected = c.note.empty() ? std::string(status_text(false, 1)).substr(17) : c.note;
        expected.resize(63, ' ');
        EXPECT_EQ(run.row(25).substr(17), expected);
    }
}

TEST(Find, SlashPromptsOnTheStatusRowAndLeavesNAlone)
{
    ViewerRun run(one_chapter(lines_with(40, {{3, "key one"}, {9, "key two"}})));
    // After / found line 3, N has no text of its own yet and asks for one, as F would.
    run.type("/key\r").keys({'n'}).type("\r").keys({'?'}).type("\r").keys({'q'});
    ASSERT_EQ(run.run(), 0);
    EXPECT_EQ(run.row(25, 1).substr(0, 40), "Find /" + std::string(34, ' '));
    EXPECT_EQ(run.row(25, 6).substr(0, 40), "Find :" + std::string(34, ' '));
    EXPECT_EQ(run.row(25, 8).substr(0, 40), "Find ?" + std::string(34, ' '));
    EXPECT_EQ(run.row(25, 8).substr(40), std::string(status_text(false, 1)).substr(40));
}

TEST(Find, PromptOnTheStatusRow)
{
    ViewerRun run(one_chapter(numbered_lines(40)));
    run.type("fab").keys({key::backspace}).type("c\r").keys({'q'});
    ASSERT_EQ(run.run(), 0);
    // Frame 3: "ab" typed; the window covers columns 1 to 40 in the status colours.
    EXPECT_EQ(run.row(25, 3).substr(0, 40), "Find : ab" + std::string(31, ' '));
    for (int col = 1; col <= 40; ++col)
        EXPECT_EQ(run.frame(3).at(col, 25).attr, status_attr) << col;
    EXPECT_EQ(run.frame(3).at(41, 25), run.frame(0).at(41, 25));
    EXPECT_EQ(run.row(25, 5).substr(0, 10), "Find : ac ");
}

TEST(GoToLine, Conversions)
{
    struct Case {
        std::string typed;
        int top;
    };
    // From line 10 of a 100-line chapter.
    const Case cases[] = {
        {"0", 1}, {"-5", 1}, {"1000", 77}, {" 42", 42}, {"42 ", 10}, {"4x", 10}, {"$2A", 42}, {"$2a", 42},
        {"+42", 42}, {"", 10}, {" ", 10}, {"65578", 42}, {"65535", 1}, {"4294967338", 10}, {"-", 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("\"" + c.typed + "\"");
        ViewerRun run(one_chapter(numbered_lines(100)));
        run.type("g10\r").type("g" + c.typed + "\r").keys({'q'});
        ASSERT_EQ(run.run(), 0);
        EXPECT_EQ(top_of(run), c.top);
        EXPECT_EQ(run.row(1).substr(0, 5 + std::to_string(c.top).size() + 1), "line " + std::to_string(c.top) + " ");
    }
}

TEST(GoToLine, PromptAndRedrawEvenWhenInvalid)
{
    ViewerRun run(one_chapter(numbered_lines(100)));
    bool marked = false;
    run.platform.while_waiting = [&] {
        run.r().screen.video().at(80, 3) = Cell{'#', 0x5A};
        marked = true;
    };
    run.type("g4x\r").keys({'q'});
    ASSERT_EQ(run.run(), 0);
    ASSERT_TRUE(marked);
    EXPECT_EQ(run.row(25, 1).substr(0, 13), "Line # " + std::string(6, ' '));
    for (int col = 1; col <= 12; ++col)
        EXPECT_EQ(run.frame(1).at(col, 25).attr, status_attr);
    EXPECT_EQ(run.frame(1).at(13, 25), run.frame(0).at(13, 25));
    EXPECT_EQ(run.frame(-1).at(80, 3), (Cell{' ', text_attr})); // the text area was drawn again
    EXPECT_EQ(top_of(run), 1);
}
