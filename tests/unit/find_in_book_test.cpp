// Find in book (Alt-F): every text chapter searched on its lines as shown, the hits listed,
// each opened at its line with the match highlighted, and the way back to where it began.
#include <gtest/gtest.h>

#include "book/book_search.h"
#include "support/viewer_fixture.h"

using namespace octavo;
using namespace octavo::testing;

namespace {

// Hits in three chapters, one inside markup, and a program chapter that names the text too.
pack::BookSource lamp_book()
{
    pack::BookSource b;
    b.header.title_lines = {"Lamps", "", ""};
    b.chapters.push_back(chapter("Alpha", {"nothing here", "the lamp is lit", "no more"}));
    b.chapters.push_back(chapter("Program", {"#!lamp-maker"}));
    b.chapters.push_back(chapter("Beta", {"one", "two", "|Lamp| word", "a `la`mp post", "five"}));
    auto gamma = numbered_lines(40, "gamma line ");
    gamma[29] = "LAMP in capitals";
    b.chapters.push_back(chapter("Gamma", gamma));
    b.chapters.push_back(chapter("Delta", {"dark"}));
    return b;
}

// The first frame from `from` on whose row `row` holds `text`; -1 when none does.
int frame_showing(const ViewerRun& run, int row, const std::string& text, int from = 0)
{
    for (int i = from; i < static_cast<int>(run.platform.frames.size()); ++i)
        if (run.row(row, i).find(text) != std::string::npos)
            return i;
    return -1;
}

// Columns first..last (1-based) of a row in a frame all have `attr`.
bool painted(const ViewerRun& run, int frame, int row, int first, int last, uint8_t attr)
{
    for (int col = first; col <= last; ++col)
        if (run.frame(frame).at(col, row).attr != attr)
            return false;
    return true;
}

} // namespace

TEST(FindInBook, ListsTheShownLinesOfTextChaptersOnly)
{
    ViewerRun run(lamp_book());
    run.keys({key::alt_f}).type("LaMp").keys({key::enter, key::esc, key::esc});
    ASSERT_EQ(run.run(), 0);
    const int list = frame_showing(run, 4, "Alpha");
    ASSERT_GE(list, 0);
    // Title column as wide as the longest title, then the line as shown from its first
    // non-blank; the bar on the first entry.
    const std::string rows[] = {"Alpha  the lamp is lit", "Beta   Lamp  word", "Beta   a lamp post",
                                "Gamma  LAMP in capitals"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(run.row(4 + i, list).substr(4, rows[i].size()), rows[i]) << i;
    EXPECT_TRUE(run.platform.children_run().empty()); // the program chapter was never run
}

TEST(FindInBook, FromTheMenuToAHitAndBackToTheListThenTheMenu)
{
    ViewerRun run(lamp_book());
    std::vector<size_t> in_use;
    run.platform.while_waiting = [&] { in_use.push_back(run.r().heap.bytes_in_use()); };
    run.keys({key::down, key::alt_f}).type("lamp").keys({key::enter, key::down, key::down, key::enter});
    run.keys({'q', key::esc, key::esc});
    ASSERT_EQ(run.run(), 0);

    // Beta line 4, "a `la`mp post": the chapter is short, so line 4 stands on row 4, and
    // the match is painted at screen column 3 although a back-quote stands in it.
    const int viewer = frame_showing(run, 4, "a lamp post");
    ASSERT_GE(viewer, 0);
    EXPECT_EQ(run.row(1, viewer).substr(0, 3), "one");
    EXPECT_TRUE(painted(run, viewer, 4, 3, 6, hit_attr));
    EXPECT_TRUE(painted(run, viewer, 4, 7, 11, text_attr));

    // Back in the list with the bar on the third entry, then in the menu on "Program".
    const int list_again = frame_showing(run, 6, "Beta   a lamp post", viewer + 1);
    ASSERT_GE(list_again, 0);
    EXPECT_EQ(run.frame(list_again).at(2, 6).ch, 16); // the bar's left marker
    const VideoMemory& menu = run.frame(-1);
    const VideoMemory& menu_before = run.frame(1);
    EXPECT_EQ(menu.cells, menu_before.cells);
    // The heap at the menu, before the search and after it.
    ASSERT_GE(in_use.size(), 2u);
    EXPECT_EQ(in_use.back(), in_use[1]);
}

TEST(FindInBook, FromAChapterBackToItsPlaceAndIntoItselfOrAnother)
{
    ViewerRun run(lamp_book());
    std::vector<size_t> in_use;
    run.platform.while_waiting = [&] { in_use.push_back(run.r().heap.bytes_in_use()); };
    run.keys({key::down, key::down, key::down, key::enter, key::down, key::down, key::down}); // Gamma, top line 4
    run.keys({key::alt_f}).type("lamp").keys({key::enter});
    run.keys({key::end, key::enter, 'q'});  // Gamma line 30, in the chapter the search began in
    run.keys({key::up, key::enter, 'q'});   // Beta line 4, another chapter
    run.keys({key::esc, 'q', key::esc});    // back to Gamma where it was, the menu, the end
    ASSERT_EQ(run.run(), 0);

    // Row 6 is never under the list: line 9 there is Gamma at top line 4.
    const int before = frame_showing(run, 6, "gamma line 9");
    ASSERT_GE(before, 0);
    // Gamma line 30 of 40: the window stops at the end, so it stands on row 14 from top 17.
    const int own = frame_showing(run, 14, "LAMP in capitals", before + 1);
    ASSERT_GE(own, 0);
    EXPECT_EQ(position_of(run.row(25, own)), "17/40");
    EXPECT_TRUE(painted(run, own, 14, 1, 4, hit_attr));
    const int other = frame_showing(run, 4, "a lamp post", own + 1);
    ASSERT_GE(other, 0);
    EXPECT_TRUE(painted(run, other, 4, 3, 6, hit_attr));
    // Esc in the list: Gamma again at top line 4, its heap as before the search.
    const int back = frame_showing(run, 6, "gamma line 9", other + 1);
    ASSERT_GE(back, 0);
    EXPECT_EQ(position_of(run.row(25, back)), "4/40");
    EXPECT_EQ(in_use[static_cast<size_t>(back)], in_use[static_cast<size_t>(before)]);
}

TEST(FindInBook, NotFoundSaysSoAndGivesTheScreenBack)
{
    ViewerRun run(lamp_book());
    run.keys({key::alt_f}).type("dragon").keys({key::enter, ' ', key::esc});
    ASSERT_EQ(run.run(), 0);
    const int said = frame_showing(run, 19, "Not found in this book.");
    ASSERT_GE(said, 0);
    EXPECT_EQ(run.frame(-1).cells, run.frame(0).cells);
}

// The prompt takes the whole bottom row, in the menu and in a chapter: nothing of the hint
// or the status line stands beside what is typed.
TEST(FindInBook, PromptTakesTheWholeBottomRow)
{
    for (const bool in_chapter : {false, true}) {
        SCOPED_TRACE(in_chapter ? "in a chapter" : "in the menu");
        ViewerRun run(lamp_book());
        if (in_chapter)
            run.keys({key::enter});
        run.keys({key::alt_f}).type("l").keys({key::esc, key::enter, key::esc});
        if (in_chapter)
            run.keys({key::esc});
        ASSERT_EQ(run.run(), 0);
        EXPECT_EQ(run.row(25, in_chapter ? 2 : 1), "Find in book : " + std::string(65, ' '));
    }
}

TEST(FindInBook, OneChapterBook)
{
    ViewerRun run(one_chapter({"first", "second lamp", "third"}));
    std::vector<size_t> in_use;
    run.platform.while_waiting = [&] { in_use.push_back(run.r().heap.bytes_in_use()); };
    run.keys({key::alt_f}).type("LAMP").keys({key::enter, key::enter, 'q', key::esc, 'q'});
    ASSERT_EQ(run.run(), 0);
    const int list = frame_showing(run, 4, "Only  second lamp");
    ASSERT_GE(list, 0);
    const int hit = frame_showing(run, 2, "second lamp", list + 1);
    ASSERT_GE(hit, 0);
    EXPECT_TRUE(painted(run, hit, 2, 8, 11, hit_attr));
    EXPECT_EQ(in_use.back(), in_use.front()); // the viewer before the search and after it
}

TEST(FindInBook, ListHoldsAThousandLinesAndSaysWhenMoreHoldTheText)
{
    pack::BookSource b;
    b.header.title_lines = {"Many", "", ""};
    for (int c = 1; c <= 2; ++c)
        b.chapters.push_back(chapter("C" + std::to_string(c), numbered_lines(790, "every line ")));
    ViewerRun run(b);
    run.keys({key::alt_f}).type("line").keys({key::enter, ' ', key::end, key::esc, key::esc});
    ASSERT_EQ(run.run(), 0);
    ASSERT_GE(frame_showing(run, 19, "the first 1000 are listed."), 0);
    // The last entry: chapter 2, line 210.
    EXPECT_GE(frame_showing(run, 21, "C2  every line 210"), 0);
}
