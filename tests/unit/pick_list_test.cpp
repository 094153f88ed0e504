// The pick list headless: geometry, drawing, bar moves, scrolling, jump letters and tags.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "menus/pick_list.h"
#include "support/scripted_platform.h"
#include "screen/screen.h"

using namespace octavo;

namespace {

// Runs pick_list on a scripted platform and compares both its result and the drawn screen with
// worked-out positions. ListRun queues the keys, packs the texts into the byte block that
// pick_list reads, and returns the choice, the top entry and the last key; its helpers then read
// glyphs and colours from the screen presented last. Entries, rows and columns all count from 1.
// The keys must be queued before the call, and something in the script has to end the list.
constexpr char left_marker = 16, right_marker = 17, tag_mark = static_cast<char>(251);
// These compare directly with a cell's character. The char constants above have to be cast to
// uint8_t first, because 251 is negative where char is signed.
constexpr uint8_t up_mark = 24, down_mark = 25, single_vertical = 179;

// Packs the texts as records of equal size: a length byte, then item_size bytes of text,
// zero-filled at the end. With item_size 50, the second record starts at byte 51. A text must not
// be longer than item_size, or it would spill into the next record or past the end of the block.
std::vector<uint8_t> entry_block(const std::vector<std::string>& texts, int item_size)
{
    std::vector<uint8_t> block(texts.size() * static_cast<size_t>(item_size + 1), 0);
    for (size_t i = 0; i < texts.size(); ++i) {
        uint8_t* e = block.data() + i * static_cast<size_t>(item_size + 1);
        e[0] = static_cast<uint8_t>(texts[i].size());
        std::copy(texts[i].begin(), texts[i].end(), e + 1);
    }
    return block;
}

// The leading zero keeps every text 8 characters long up to entry 99, and the fixed columns below
// depend on that length.
std::vector<std::string> numbered(int n)
{
    std::vector<std::string> out;
    for (int i = 1; i <= n; ++i)
        out.push_back((i < 10 ? "Entry 0" : "Entry ") + std::to_string(i));
    return out;
}

// One list call on its own screen. The script ends with Esc, so the screen presented
// last shows the list as the keys before it left it.
struct ListRun {
    // Declared before screen, which is built on it.
    ScriptedPlatform platform;
    Screen screen{platform};
    PickListSettings settings = PickListSettings::defaults(true);
    std::vector<std::string> texts;
    // The room for text in a record, not the width shown: the box follows the longest text, so 8
    // characters still give W = 9.
    int item_size = 50;

    explicit ListRun(std::vector<std::string> t) : texts(std::move(t)) {}

    // Queues the whole script first, since pick_list returns only when a key ends it. Tests whose
    // own keys end the list, or in which Esc is ignored, pass false for end_with_esc. For a second
    // call on the same object, the settings and the screen carry over.
    PickListResult run(const std::vector<int>& keys, int choice = 1, int top = 1, bool end_with_esc = true)
    {
        for (int k : keys)
            platform.key(k);
        if (end_with_esc)
            platform.key(key::esc);
        const auto block = entry_block(texts, item_size);
        return pick_list(screen, settings, block, item_size, static_cast<int>(texts.size()), choice, top);
    }
    const Cell& cell(int col, int row) const { return platform.presented().at(col, row); }
    // Takes columns from 1 with both ends included: columns 33 to 45 become 13 characters from
    // offset 32.
    std::string part(int row, int c1, int c2) const
    {
        return platform.presented_row(row).substr(static_cast<size_t>(c1 - 1), static_cast<size_t>(c2 - c1 + 1));
    }
};

// 22 entries of 8 characters: W = 9, box 15 wide on columns 32..46, rows 7..18.
constexpr int x1 = 32, x2 = 46, y1 = 7, y2 = 18, text_col = 36;

std::string entry_text_on_row(const ListRun& l, int row) { return l.part(row, text_col, text_col + 7); }

// Leaves out the frame rows 7 and 18, which gives the ten rows 8 to 17. It fits only the default
// box described above.
std::vector<std::string> visible_entries(const ListRun& l)
{
    std::vector<std::string> out;
    for (int row = y1 + 1; row < y2; ++row)
        out.push_back(entry_text_on_row(l, row));
    return out;
}

// first counts from 1, and first + n - 1 must not pass 22, or the range would run off the end of
// the vector. entries_from(13, 10) is the last full page, 13 to 22.
std::vector<std::string> entries_from(int first, int n)
{
    std::vector<std::string> all = numbered(22);
    return {all.begin() + first - 1, all.begin() + first - 1 + n};
}

// Finds the bar by its left marker, so col has to be the first column inside the frame. The result
// is 0, which is no screen row, when the column holds no marker.
int bar_row(const ListRun& l, int col)
{
    for (int row = 1; row <= 25; ++row)
        if (l.cell(col, row).ch == static_cast<uint8_t>(left_marker))
            return row;
    return 0;
}

} // namespace

TEST(PickList, OpeningDrawingOfALongList)
{
    ListRun l(numbered(22));
    const PickListResult r = l.run({});
    EXPECT_EQ(r.choice, 1);
    EXPECT_EQ(r.top, 1);
    EXPECT_EQ(r.last_key, key::esc);

    EXPECT_EQ(l.cell(x1, y1).ch, 218);
    EXPECT_EQ(l.cell(x2, y2).ch, 217);
    // An attribute holds the background in its high digit and the foreground in its low one: 0x1E
    // is the frame's 14 on 1, 0x17 an entry's 7 on 1, 0x1F the jump letter's 15 on 1, and 0x4F the
    // bar's 15 on 4.
    EXPECT_EQ(l.cell(x1, y1).attr, 0x1E);
    EXPECT_EQ(visible_entries(l), entries_from(1, 10));

    // The bar: markers at both ends of a W + 4 text in bar colours, no jump letter colour.
    EXPECT_EQ(l.part(8, x1 + 1, x1 + 13), std::string(1, left_marker) + "  Entry 01 " + right_marker);
    // The jump letter lies inside this range, so the loop also proves that the bar's colours
    // override its own.
    for (int col = x1 + 1; col <= x1 + 13; ++col)
        EXPECT_EQ(l.cell(col, 8).attr, 0x4F) << col;
    // Off the bar: blanks around the text, the jump letter E alone in hotkey_fg.
    EXPECT_EQ(l.part(9, x1 + 1, x1 + 13), "   Entry 02  ");
    EXPECT_EQ(l.cell(text_col, 9).attr, 0x1F);
    EXPECT_EQ(l.cell(text_col + 1, 9).attr, 0x17);
    EXPECT_EQ(l.cell(x1 + 1, 9).attr, 0x17);

    // Scroll marks: only the lower one at first; the upper cell shows the frame.
    EXPECT_EQ(l.cell(x2, y2 - 1).ch, down_mark);
    EXPECT_EQ(l.cell(x2, y2 - 1).attr, 0x1E);
    EXPECT_EQ(l.cell(x2, y1 + 1).ch, single_vertical);
}

TEST(PickList, ScrollingDownAndToTheEnd)
{
    {
        ListRun l(numbered(22));
        // Nine of the ten presses bring the bar from entry 1 to entry 10 on the last row; the
        // tenth keeps it on row 17 and scrolls the entries by one.
        const PickListResult r = l.run(std::vector<int>(10, key::down));
        EXPECT_EQ(r.choice, 11);
        EXPECT_EQ(r.top, 2);
        EXPECT_EQ(visible_entries(l), entries_from(2, 10));
        EXPECT_EQ(bar_row(l, x1 + 1), 17);
        EXPECT_EQ(l.cell(x2, y1 + 1).ch, up_mark);
        EXPECT_EQ(l.cell(x2, y2 - 1).ch, down_mark);
    }
    {
        ListRun l(numbered(22));
        // 21 presses reach entry 22 and the other nine change nothing. The top stops at 22 - 10 +
        // 1 = 13, so the last page stays full.
        const PickListResult r = l.run(std::vector<int>(30, key::down));
        EXPECT_EQ(r.choice, 22); // no wrap while scrolling
        EXPECT_EQ(r.top, 13);
        EXPECT_EQ(l.cell(x2, y1 + 1).ch, up_mark);
        EXPECT_EQ(l.cell(x2, y2 - 1).ch, single_vertical);
    }
    {
        ListRun l(numbered(22));
        // The bar goes to 22, 21 and then 1; the mouse step up finds it on the first entry and
        // leaves it there.
        const PickListResult r = l.run({key::end, key::up, key::home, key::mouse_up});
        EXPECT_EQ(r.choice, 1);
        EXPECT_EQ(r.top, 1);
        EXPECT_EQ(l.cell(x2, y1 + 1).ch, single_vertical);
    }
}

TEST(PickList, ShortListWrapsByKeyButNotByMouse)
{
    struct Case {
        std::vector<int> keys;
        int start;
        int choice;
    };
    // All five entries are in view, so a page key goes straight to the first or last entry, and a
    // second one stays there. Only the arrow keys wrap; the mouse steps stop at the ends.
    const Case cases[] = {
        {{key::down}, 5, 1},
        {{key::up}, 1, 5},
        {{key::mouse_down}, 5, 5},
        {{key::mouse_up}, 1, 1},
        {{key::mouse_down, key::mouse_down}, 2, 4},
        {{key::pg_down}, 2, 5},
        {{key::pg_up}, 4, 1},
        {{key::pg_down, key::pg_down}, 5, 5},
        {{key::end, key::home}, 3, 1},
    };
    for (const Case& c : cases) {
        ListRun l(numbered(5));
        const PickListResult r = l.run(c.keys, c.start, 1);
        SCOPED_TRACE(testing::Message() << "start " << c.start << ", first key " << c.keys[0]);
        EXPECT_EQ(r.choice, c.choice);
        EXPECT_EQ(r.top, 1);
        // With the top at 1, entry n stands n rows below the upper frame line.
        EXPECT_EQ(bar_row(l, x1 + 1), y1 + c.choice);
        // Five rows and never a scroll mark.
        EXPECT_EQ(l.cell(x1, y1 + 6).ch, 192);
        EXPECT_EQ(l.cell(x2, y1 + 1).ch, single_vertical);
        EXPECT_EQ(l.cell(x2, y1 + 5).ch, single_vertical);
    }
}

TEST(PickList, PagesWhileScrolling)
{
    struct Case {
        int choice, top;
        int key;
        int want_choice, want_top;
    };
    // Bar and top both move by ten and are then limited separately. From 11/11, PgDn gives choice
    // 21, but the top is held at 13; from 12/10, PgUp gives choice 2, and a top of 0 becomes 1.
    const Case cases[] = {
        {15, 13, key::pg_down, 22, 13},
        {22, 13, key::pg_up, 12, 3},
        {1, 1, key::pg_down, 11, 11},
        {11, 11, key::pg_down, 21, 13},
        {5, 1, key::pg_up, 1, 1},
        {12, 10, key::pg_up, 2, 1},
        {20, 13, key::end, 22, 13},
    };
    for (const Case& c : cases) {
        ListRun l(numbered(22));
        const PickListResult r = l.run({c.key}, c.choice, c.top);
        SCOPED_TRACE(testing::Message() << c.choice << "/" << c.top << " key " << c.key);
        EXPECT_EQ(r.choice, c.want_choice);
        EXPECT_EQ(r.top, c.want_top);
        EXPECT_EQ(visible_entries(l), entries_from(c.want_top, 10));
        // The first entry row is 8, so choice 21 with top 13 puts the bar on row 16.
        EXPECT_EQ(bar_row(l, x1 + 1), y1 + 1 + c.want_choice - c.want_top);
    }
}

// Paging in a list of every length from 1 to 25 at heights from 1 to 12: each PgDn moves
// the bar a page on or to the last entry, each PgUp a page back or to the first, the bar
// always on a shown row, and the shown rows are entries top to top + height - 1.
TEST(PickList, PagingInListsOfEveryLength)
{
    for (int rows : {1, 2, 5, 10, 12}) {
        for (int count = 1; count <= 25; ++count) {
            SCOPED_TRACE(testing::Message() << count << " entries in " << rows << " rows");
            const int shown = std::min(rows, count);
            const bool scrolls = count > rows;
            // Enough presses to reach the end and then press again there: 25 entries in 10 rows
            // take four, giving 11, 21, 25 and 25.
            std::vector<int> keys(static_cast<size_t>(count / rows + 2), key::pg_down);
            const std::vector<int> back(keys.size(), key::pg_up);
            // One list call a key: the result of each is the start of the next.
            int choice = 1, top = 1;
            // Every press opens a fresh list from the choice and top the last one returned, so
            // this also checks that those two numbers are all a caller needs to carry on.
            const auto press = [&](int k) {
                ListRun l(numbered(count));
                l.settings.place.visible_rows = rows;
                const PickListResult r = l.run({k}, choice, top);
                const int before = choice;
                choice = r.choice;
                top = r.top;
                // The unlimited target, which may lie outside the list; the branches below hold it
                // to 1 and count.
                const int page = k == key::pg_down ? before + rows : before - rows;
                if (!scrolls)
                    EXPECT_EQ(choice, k == key::pg_down ? count : 1);
                else if (k == key::pg_down)
                    EXPECT_EQ(choice, page <= count ? page : count);
                else
                    EXPECT_EQ(choice, page >= 1 ? page : 1);
                EXPECT_GE(top, 1);
                // The highest top that still fills the rows: 25 entries in 10 rows allow 16. Where
                // the whole list fits, this leaves only 1.
                EXPECT_LE(top, count - shown + 1);
                EXPECT_GE(choice, top);
                EXPECT_LE(choice, top + shown - 1);
                for (int row = 0; row < shown; ++row)
                    EXPECT_EQ(l.part(y1 + 1 + row, text_col, text_col + 7), numbered(count)[static_cast<size_t>(top - 1 + row)])
                        << "row " << row;
                EXPECT_EQ(bar_row(l, x1 + 1), y1 + 1 + choice - top);
            };
            for (int k : keys)
                press(k);
            EXPECT_EQ(choice, count);
            for (int k : back)
                press(k);
            EXPECT_EQ(choice, 1);
            EXPECT_EQ(top, 1);
        }
    }
}

TEST(PickList, JumpLetters)
{
    const std::vector<std::string> three{"Overview", "1. Method", "Map"};
    struct Case {
        int start;
        int key;
        int choice;
    };
    // The search ignores case, starts after the current entry and wraps round. From entry 3, m
    // passes Overview and finds entry 2; from entry 2 it finds Map. O from entry 1 comes back to
    // the same entry, and x matches nothing, so the bar stays.
    const Case cases[] = {
        {3, 'm', 2}, {3, 'M', 2}, {2, 'M', 3}, {1, 'O', 1}, {1, 'o', 1}, {1, 'x', 1}, {1, 'm', 2},
    };
    for (const Case& c : cases) {
        ListRun l(three);
        const PickListResult r = l.run({c.key}, c.start, 1);
        SCOPED_TRACE(testing::Message() << "start " << c.start << " key " << static_cast<char>(c.key));
        EXPECT_EQ(r.choice, c.choice);
    }
    // The jump letter of "1. Method" is its fourth character; a lower-case entry has none.
    // W = 12: the box starts on column 31, the text on column 35.
    ListRun l({"Overview", "1. Method", "plain words"});
    // The bar rests on entry 1 in row 8, so rows 9 and 10 are drawn in entry colours, where a jump
    // letter can be seen.
    l.run({});
    const int text = 35;
    EXPECT_EQ(l.cell(text + 3, 9).ch, 'M');
    EXPECT_EQ(l.cell(text + 3, 9).attr, 0x1F);
    EXPECT_EQ(l.cell(text, 9).attr, 0x17);
    for (int col = text; col < text + 11; ++col)
        EXPECT_EQ(l.cell(col, 10).attr, 0x17) << col;
}

TEST(PickList, JumpOutsideTheViewScrolls)
{
    std::vector<std::string> texts = numbered(22);
    texts[19] = "Zeta";  // entry 20
    texts[4] = "Zero";   // entry 5
    struct Case {
        int choice, top;
        int want_choice, want_top;
    };
    // An entry out of view becomes the top row if the list allows it: 5 does, while 20 is held
    // back to 13. An entry already in view leaves the top alone.
    const Case cases[] = {
        {1, 1, 5, 1},     // in view: the bar moves
        {5, 1, 20, 13},   // out of view near the end: the last page
        {20, 13, 5, 5},   // wraps round to the first match
    };
    for (const Case& c : cases) {
        ListRun l(texts);
        const PickListResult r = l.run({'z'}, c.choice, c.top);
        SCOPED_TRACE(c.choice);
        EXPECT_EQ(r.choice, c.want_choice);
        EXPECT_EQ(r.top, c.want_top);
    }
}

TEST(PickList, TaggingOnAndOff)
{
    {
        ListRun l(numbered(5));
        // Tags entry 1, moves down, then tags and untags entry 2, leaving the bar there.
        l.run({key::space, key::down, key::space, key::space});
        // The tag has a column of its own, next to the marker's, so it stays visible when the bar
        // moves away.
        EXPECT_EQ(l.cell(x1 + 2, y1 + 1).ch, static_cast<uint8_t>(tag_mark)); // kept off the bar
        EXPECT_EQ(l.cell(x1 + 2, y1 + 1).attr, 0x17);
        EXPECT_EQ(l.cell(x1 + 2, y1 + 2).ch, ' ');                            // toggled twice
        EXPECT_EQ(l.cell(x1 + 1, y1 + 2).ch, static_cast<uint8_t>(left_marker));
    }
    {
        ListRun l(numbered(5));
        l.settings.tagging = false;
        const PickListResult r = l.run({key::space});
        EXPECT_EQ(l.cell(x1 + 2, y1 + 1).ch, ' ');
        EXPECT_EQ(r.choice, 1);
    }
    {
        // Tags belong to one call: the next call starts without them.
        ListRun l(numbered(5));
        // Both calls use the same screen, so a mark left over from the first would show in the
        // second.
        l.run({key::space});
        l.run({});
        EXPECT_EQ(l.cell(x1 + 2, y1 + 1).ch, ' ');
    }
}

TEST(PickList, EndingKeys)
{
    struct Case {
        int key;
        bool esc_ends;
        int last_key;
    };
    const Case cases[] = {
        {key::esc, true, key::esc},
        {key::mouse_right, true, key::mouse_right},
        {key::enter, true, key::enter},
        {key::mouse_left, true, key::mouse_left},
        {key::esc, false, key::enter},        // Esc ignored: the Enter after it ends
        {key::mouse_right, false, key::enter},
    };
    for (const Case& c : cases) {
        ListRun l(numbered(5));
        l.settings.esc_ends = c.esc_ends;
        // Two steps down make the choice 3 in every case. If the tested key ends the list, the
        // Enter after it is not read; if it is ignored, that Enter is what last_key reports.
        const PickListResult r = l.run({key::down, key::down, c.key, key::enter}, 1, 1, false);
        SCOPED_TRACE(c.key);
        EXPECT_EQ(r.last_key, c.last_key);
        EXPECT_EQ(r.choice, 3);
    }
}

TEST(PickList, Placement)
{
    struct Case {
        int column;
        bool column_is_left;
        int top_row;
        int want_x1, want_y1, want_x2, want_y2;
        bool scrolling;
    };
    // A column or top row of 0 asks for the default, here column 32 and row 7. The third case
    // gives column 70 as the right edge, so a box 15 wide starts at 70 - 14 = 56. In the last,
    // frame lines on rows 20 and 25 leave rows 21 to 24 for entries.
    const Case cases[] = {
        {0, true, 0, 32, 7, 46, 18, false},
        {10, true, 0, 10, 7, 24, 18, false},
        {70, false, 3, 56, 3, 70, 14, false},
        {0, true, 20, 32, 20, 46, 25, true},   // cut at the last row: 4 entry rows
    };
    for (const Case& c : cases) {
        ListRun l(numbered(10));
        l.settings.place.column = c.column;
        l.settings.place.column_is_left = c.column_is_left;
        l.settings.place.top_row = c.top_row;
        l.run({});
        SCOPED_TRACE(c.column * 100 + c.top_row);
        EXPECT_EQ(l.cell(c.want_x1, c.want_y1).ch, 218);
        EXPECT_EQ(l.cell(c.want_x2, c.want_y2).ch, 217);
        EXPECT_EQ(l.cell(c.want_x2, c.want_y2 - 1).ch, c.scrolling ? down_mark : single_vertical);
    }
    // Ten entries in ten rows do not scroll; the cut box does and pages by its four rows.
    ListRun l(numbered(10));
    l.settings.place.top_row = 20;
    // A page is the four rows actually shown, so the bar goes from 1 to 5 and the rows then hold
    // entries 5 to 8.
    const PickListResult r = l.run({key::pg_down});
    EXPECT_EQ(r.choice, 5);
    EXPECT_EQ(r.top, 5);
    EXPECT_EQ(entry_text_on_row(l, 21), "Entry 05");
    EXPECT_EQ(entry_text_on_row(l, 24), "Entry 08");
}

TEST(PickList, GivenWidthAndRows)
{
    ListRun l(numbered(22));
    l.settings.place.display_width = 4;   // entries cut to the text column
    l.settings.place.visible_rows = 3;
    l.run({});
    // W = 4: box 10 wide, (80 - 10) / 2 = 35.
    EXPECT_EQ(l.cell(35, 7).ch, 218);
    EXPECT_EQ(l.cell(44, 11).ch, 217);
    // Eight cells, W + 4: three blanks, the four letters that fit, and one blank. Row 9 is entry
    // 2, off the bar, so no markers appear.
    EXPECT_EQ(l.part(9, 36, 43), "   Entr ");
}

TEST(PickList, PreviousResultBringsTheBoxBackAsItWas)
{
    ListRun first(numbered(22));
    // The keys lead to 11, 12 and 13, and e moves on to 14, the next entry beginning with E. The
    // top stays 11, so the bar stands in the middle of the view, a place that choice alone could
    // not bring back.
    const PickListResult r = first.run({key::pg_down, key::down, key::down, 'e'});
    ListRun again(numbered(22));
    const PickListResult r2 = again.run({}, r.choice, r.top);
    EXPECT_EQ(r2.choice, r.choice);
    EXPECT_EQ(r2.top, r.top);
    EXPECT_EQ(again.platform.presented(), first.platform.presented());
}

TEST(PickList, Defaults)
{
    const PickListSettings colour = PickListSettings::defaults(true);
    const PickListSettings mono = PickListSettings::defaults(false);
    // The order here is the order of the numbers in the two checks below: foreground before
    // background for frame, entry and bar, then the jump letter, which has a foreground only.
    const auto colours = [](const PickListSettings& s) {
        return std::vector<int>{s.frame_fg, s.frame_bg, s.item_fg, s.item_bg, s.bar_fg, s.bar_bg, s.hotkey_fg};
    };
    EXPECT_EQ(colours(colour), (std::vector<int>{14, 1, 7, 1, 15, 4, 15}));
    EXPECT_EQ(colours(mono), (std::vector<int>{15, 0, 7, 0, 15, 0, 15}));
    for (const PickListSettings* s : {&colour, &mono}) {
        EXPECT_EQ(s->frame_style, 1);
        EXPECT_TRUE(s->esc_ends && s->tagging && s->place.column_is_left);
        EXPECT_EQ(s->exit_keys, (std::vector<int>{13, 133}));
        EXPECT_EQ(s->tag_keys, (std::vector<int>{32}));
        EXPECT_EQ(std::vector<int>({s->left_marker, s->right_marker, s->tag_mark}), (std::vector<int>{16, 17, 251}));
    }
}
