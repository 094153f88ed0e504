// The chapter menu headless: the list over the title screen, chapters opened from it, and
// the menu coming back as it was left.
#include <gtest/gtest.h>

#include <functional>

#include "format/list_box.h"
#include "run/chapter_menu.h"
#include "support/reader_fixture.h"
#include "run/run_sequence.h"

using namespace octavo;
using namespace octavo::testing;

namespace {

pack::BookSource book_of(int chapters)
{
    pack::BookSource b;
    b.header.title_lines = {"The Book", "", ""};
    b.header.title_frame_style = 1;
    b.header.title_frame_fg = 15;
    b.header.title_frame_bg = 1;
    b.header.title_text_fg = 14;
    b.header.title_text_bg = 1;
    b.header.screen_fg = 7;
    b.header.screen_bg = 3;
    b.header.screen_fill_char = 176;
    b.header.bottom_fg = 0;
    b.header.bottom_bg = 7;
    b.header.help_fg = 11;
    b.header.help_bg = 5;
    b.header.menu_frame_style = 2;
    b.header.menu_frame_fg = 15;
    b.header.menu_frame_bg = 1;
    b.header.menu_text_fg = 7;
    b.header.menu_text_bg = 1;
    b.header.menu_bar_fg = 0;
    b.header.menu_bar_bg = 7;
    b.header.menu_hotkey_fg = 14;
    for (int i = 1; i <= chapters; ++i) {
        auto c = chapter((i < 10 ? "Chapter 0" : "Chapter ") + std::to_string(i), {"text of " + std::to_string(i)});
        c.record.status_fg = static_cast<uint8_t>(i % 16);
        b.chapters.push_back(c);
    }
    return b;
}

// "Chapter nn": W = 11, the box on columns 31..47 from row 8; the text from column 35.
constexpr int list_left = 31, list_right = 47, text_col = 35;

int bar_row(const ScriptedPlatform& p)
{
    for (int row = 1; row <= 25; ++row)
        if (p.presented().at(list_left + 1, row).ch == 16)
            return row;
    return 0;
}

std::string entry_on_row(const ScriptedPlatform& p, int row)
{
    return p.presented_row(row).substr(text_col - 1, 10);
}

void script(ScriptedPlatform& p, const std::vector<int>& keys)
{
    for (int k : keys)
        p.key(k);
}

} // namespace

// Chapters are left with Q: the list ignores it (no title has the jump letter Q), so the
// scripts read the same whether the viewer waits for keys or not.
TEST(ChapterMenu, EscAtOnceOpensNoChapter)
{
    HeadlessRun run(book_of(5));
    run.platform.key(key::esc);
    size_t heap_before_menu = 0;
    EXPECT_EQ(run.run([&](Reader& r) {
        read_container(r.book, r.heap, r.args.program_file, r.book_offset);
        heap_before_menu = r.heap.bytes_in_use();
        chapter_menu(r);
    }), 0);
    EXPECT_EQ(run.r().book.current_chapter, 0);
    EXPECT_EQ(run.r().heap.bytes_in_use(), heap_before_menu);  // the entry block went back
    EXPECT_FALSE(run.screen().slot_in_use(1));
    EXPECT_FALSE(run.platform.presented_cursor().visible);
    // Title box on the backdrop, the list below it from row 8, the key hint on row 25.
    EXPECT_NE(run.platform.presented_row(2).find("The Book"), std::string::npos);
    EXPECT_EQ(run.platform.presented().at(list_left, 8).ch, 201);
    EXPECT_EQ(run.platform.presented().at(list_left, 8).attr, 0x1F);
    EXPECT_EQ(entry_on_row(run.platform, 9), "Chapter 01");
    EXPECT_EQ(run.platform.presented().at(text_col, 9).attr, 0x70);   // the bar in the book's colours
    EXPECT_EQ(run.platform.presented().at(text_col, 10).attr, 0x1E);  // a jump letter in menu_hotkey_fg
    EXPECT_EQ(run.platform.presented_row(25).substr(16, 47),
              " \x18\x19 to scroll.  Enter to Choose.  Esc to Quit. ");
}

TEST(ChapterMenu, ComesBackAsItWasLeft)
{
    // The screen of the menu with the bar moved to chapter 14, as it was when chosen.
    const std::vector<int> to_14(13, key::down);
    HeadlessRun reference(book_of(22));
    script(reference.platform, to_14);
    reference.platform.key(key::esc);
    EXPECT_EQ(reference.run(run_sequence), 0);
    EXPECT_EQ(bar_row(reference.platform), 9 + 14 - 5);
    EXPECT_EQ(entry_on_row(reference.platform, 9), "Chapter 05");
    EXPECT_EQ(entry_on_row(reference.platform, 18), "Chapter 14");

    // Choose it, leave the viewer (Q), and the menu is back the same; Esc leaves it.
    HeadlessRun run(book_of(22));
    script(run.platform, to_14);
    script(run.platform, {key::enter, 'q', key::esc});
    EXPECT_EQ(run.run(run_sequence), 0);
    EXPECT_EQ(run.r().book.current_chapter, 14);
    EXPECT_EQ(run.platform.presented(), reference.platform.presented());
}

TEST(ChapterMenu, PlacementFromTheBookHeader)
{
    struct Case {
        int menu_column, menu_row;
        int left, top;
    };
    const Case cases[] = {{0, 0, list_left, 8}, {0, 12, list_left, 12}, {5, 0, 5, 8}, {60, 3, 60, 3}};
    for (const Case& c : cases) {
        pack::BookSource b = book_of(3);
        b.header.menu_column = static_cast<uint8_t>(c.menu_column);
        b.header.menu_row = static_cast<uint8_t>(c.menu_row);
        HeadlessRun run(b);
        run.platform.key(key::esc);
        EXPECT_EQ(run.run(run_sequence), 0);
        SCOPED_TRACE(c.menu_column * 100 + c.menu_row);
        EXPECT_EQ(run.platform.presented().at(c.left, c.top).ch, 201);
        EXPECT_EQ(run.platform.presented().at(c.left + 16, c.top + 4).ch, 188);
    }
}

TEST(ChapterMenu, MouseButtonsChooseAndLeave)
{
    HeadlessRun run(book_of(5));
    run.platform.event({InputEvent::Kind::mouse_middle, 0}); // no button to choose with
    script(run.platform, {key::mouse_down, key::mouse_left, 'q', key::mouse_right});
    EXPECT_EQ(run.run(run_sequence), 0);
    EXPECT_EQ(run.r().book.current_chapter, 2);
    EXPECT_TRUE(run.platform.script_done());

    HeadlessRun leave(book_of(5));
    leave.platform.key(key::mouse_right);
    EXPECT_EQ(leave.run(run_sequence), 0);
    EXPECT_EQ(leave.r().book.current_chapter, 0);
}

// A left click on an entry opens it; on the frame or beside the list, the entry under the bar.
TEST(ChapterMenu, ClickChoosesTheEntryUnderThePointer)
{
    struct Case {
        const char* name;
        int chapters;
        std::vector<int> keys;   // before the click
        int col, row;            // 0: a press without a position
        int opened;
    };
    // Five entries: the box on columns 31..47, rows 8..14, entries on rows 9..13.
    const Case cases[] = {
        {"an entry", 5, {}, 35, 11, 3},
        {"the first column inside the frame", 5, {}, 32, 9, 1},
        {"the last column inside the frame", 5, {}, 46, 13, 5},
        {"the left frame", 5, {key::down}, 31, 11, 2},
        {"the right frame", 5, {key::down}, 47, 11, 2},
        {"the top frame", 5, {key::down}, 35, 8, 2},
        {"the bottom frame", 5, {key::down}, 35, 14, 2},
        {"beside the list", 5, {key::down}, 10, 20, 2},
        {"no position", 5, {key::down}, 0, 0, 2},
        {"a scrolled list", 22, {key::end}, 35, 9, 13},
        {"the bar's own entry", 22, {key::end}, 35, 18, 22},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeadlessRun run(book_of(c.chapters));
        script(run.platform, c.keys);
        if (c.col == 0)
            run.platform.key(key::mouse_left);
        else
            run.platform.click(c.col, c.row);
        script(run.platform, {'q', key::esc});
        EXPECT_EQ(run.run(run_sequence), 0);
        EXPECT_TRUE(run.platform.script_done());
        EXPECT_EQ(run.r().book.current_chapter, c.opened);
        // The menu comes back with the bar on the chapter opened.
        EXPECT_EQ(entry_on_row(run.platform, bar_row(run.platform)),
                  (c.opened < 10 ? "Chapter 0" : "Chapter ") + std::to_string(c.opened));
    }
}

// A double click acts once: on an entry it opens the chapter, not also the word that the
// chapter shows under the same cell; a double right click leaves the chapter, not the book.
TEST(ChapterMenu, ADoubleClickActsOnce)
{
    pack::BookSource book = book_of(5);
    // Chapter 3's entry is on row 11; in the chapter, "modem" covers columns 34..40 there.
    book.chapters[2].lines = std::vector<std::string>(10, "");
    book.chapters[2].lines.push_back(std::string(33, ' ') + "|modem|");
    pack::DefinitionSource modem;
    modem.word = "modem";
    modem.lines = {"A modem joins"};
    pack::DefinitionsSource definitions;
    definitions.window_fg = 14;
    definitions.window_bg = 5;
    definitions.entries = {modem};
    book.definitions = definitions;
    struct Case {
        const char* name;
        std::function<void(ScriptedPlatform&)> script;
        int last_chapter;
        bool definition_shown;
    };
    const Case cases[] = {
        {"a double click on an entry",
         [](ScriptedPlatform& p) { p.click(35, 11).after_ms(60).click(35, 11).key('q').key(key::esc); }, 3, false},
        {"two clicks 200 ms apart",
         [](ScriptedPlatform& p) { p.click(35, 11).after_ms(200).click(35, 11).key('x').key('q').key(key::esc); }, 3,
         true},
        {"a double right click in a chapter",
         [](ScriptedPlatform& p) {
             p.key(key::enter).key(key::mouse_right).after_ms(60).key(key::mouse_right);
             script(p, {key::down, key::enter, 'q', key::esc});
         },
         2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeadlessRun run(book);
        bool shown = false;
        run.platform.on_present = [&](const VideoMemory&) {
            for (int row = 1; row <= 25; ++row)
                shown = shown || run.platform.presented_row(row).find("A modem joins") != std::string::npos;
        };
        c.script(run.platform);
        EXPECT_EQ(run.run(run_sequence), 0);
        EXPECT_TRUE(run.platform.script_done());
        EXPECT_EQ(run.r().book.current_chapter, c.last_chapter);
        EXPECT_EQ(shown, c.definition_shown);
    }
}

// ] and [ open the neighbours of a chapter chosen from the menu, and the bar follows them.
TEST(ChapterMenu, BracketsStepThroughTheChapters)
{
    struct Case {
        const char* name;
        std::vector<int> keys;   // from the menu, ending in the menu
        int last_chapter;        // the chapter opened last
        int bar_on;              // the chapter under the bar when Esc left the menu
    };
    const Case cases[] = {
        {"] twice, [ once", {key::enter, ']', ']', '[', 'q', key::esc}, 2, 2},
        {"] past the last does nothing", {key::end, key::enter, ']', '[', 'q', key::esc}, 4, 4},
        {"[ before the first does nothing", {key::enter, '[', ']', 'q', key::esc}, 2, 2},
        {"the menu afterwards moves on from there", {key::enter, ']', ']', 'q', key::down, key::enter, 'q', key::esc}, 4, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeadlessRun run(book_of(5));
        script(run.platform, c.keys);
        EXPECT_EQ(run.run(run_sequence), 0);
        EXPECT_TRUE(run.platform.script_done());
        EXPECT_EQ(run.r().book.current_chapter, c.last_chapter);
        EXPECT_EQ(bar_row(run.platform), 9 + c.bar_on - 1);
    }
}

TEST(ChapterMenu, BracketsDoNothingInAChapterNamedOnTheCommandLine)
{
    HeadlessRun run(book_of(5), "2");
    // Were ] to leave, q would end nothing and the script would be left over.
    script(run.platform, {']', '[', 'q'});
    EXPECT_EQ(run.run(run_sequence), 0);
    EXPECT_TRUE(run.platform.script_done());
    EXPECT_EQ(run.r().book.current_chapter, 2);
}

TEST(ChapterMenu, HelpColoursAndListSettings)
{
    {
        // From the menu the book's own help colours stay.
        HeadlessRun run(book_of(5));
        script(run.platform, {key::down, key::down, key::enter, 'q', key::esc});
        EXPECT_EQ(run.run(run_sequence), 0);
        EXPECT_EQ(run.r().book.current_chapter, 3);
        EXPECT_EQ(run.r().book.header.help_fg, 11);
        EXPECT_EQ(run.r().book.header.help_bg, 5);
        // The book's list settings persist for later lists (the word index), tagging off.
        const PickListSettings& s = run.r().pick_list_settings;
        EXPECT_FALSE(s.tagging);
        EXPECT_EQ(s.place.top_row, 8);
        EXPECT_EQ(s.frame_style, 2);
        EXPECT_EQ(std::vector<int>({s.frame_fg, s.frame_bg, s.item_fg, s.item_bg, s.bar_fg, s.bar_bg, s.hotkey_fg}),
                  (std::vector<int>{15, 1, 7, 1, 0, 7, 14}));
    }
    {
        // Opened directly, the chapter's status colours become the help colours, and no
        // list settings change.
        HeadlessRun run(book_of(5), "3");
        run.platform.key('q');
        EXPECT_EQ(run.run(run_sequence), 0);
        EXPECT_EQ(run.r().book.current_chapter, 3);
        EXPECT_EQ(run.r().book.header.help_fg, 3);
        EXPECT_TRUE(run.r().pick_list_settings.tagging);
        EXPECT_EQ(run.r().pick_list_settings.place.top_row, 0);
    }
}

// octavo-pack tells an author where the chapter menu stands from chapter_menu_box: the box
// is where the reader draws the menu, moved in where the header puts it partly off the screen.
TEST(ChapterMenu, StandsWhereItsBoxSays)
{
    const std::pair<int, int> places[] = {{0, 0}, {10, 9}, {79, 24}, {45, 20}, {1, 25}, {80, 1}, {3, 16}};
    for (const auto& [column, row] : places) {
        auto b = book_of(12);
        b.header.menu_column = static_cast<uint8_t>(column);
        b.header.menu_row = static_cast<uint8_t>(row);
        b.chapters[3].record.title = "A title of thirty characters..";
        HeadlessRun run(b);
        run.platform.key(key::esc);
        EXPECT_EQ(run.run(run_sequence), 0);
        std::vector<std::string> titles;
        for (const auto& c : b.chapters)
            titles.push_back(c.record.title);
        const ListBox box = chapter_menu_box(b.header, titles);
        SCOPED_TRACE(std::to_string(column) + ", " + std::to_string(row));
        const auto& shown = run.platform.presented();
        EXPECT_EQ(shown.at(box.left, box.top).ch, 201);      // the double frame's corners
        EXPECT_EQ(shown.at(box.right, box.bottom).ch, 188);
        EXPECT_EQ(shown.at(box.left + 1, box.top + 1).ch, 16); // the bar on the first title
        EXPECT_EQ(box.bottom - box.top - 1, box.rows);
        EXPECT_EQ(shown.at(box.right, box.bottom - 1).ch, box.rows < 12 ? 25 : 186); // the down mark
    }
}

TEST(ChapterMenu, HeapIsBackAfterEveryChapter)
{
    HeadlessRun run(book_of(5));
    script(run.platform, {key::enter, 'q', key::down, key::enter, 'q', key::esc});
    size_t before = 0;
    EXPECT_EQ(run.run([&](Reader& r) {
        read_container(r.book, r.heap, r.args.program_file, r.book_offset);
        before = r.heap.bytes_in_use();
        chapter_menu(r);
    }), 0);
    EXPECT_EQ(run.r().book.current_chapter, 2);
    EXPECT_EQ(run.r().heap.bytes_in_use(), before);
    EXPECT_FALSE(run.r().book.current_record_block);
}
