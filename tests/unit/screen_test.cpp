// Drawing, windows, saved screens and keys on video memory.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "support/scripted_platform.h"
#include "screen/screen.h"
#include "base/run_time_error.h"

using namespace octavo;

namespace {

std::string row_part(const Screen& s, int row, int c1, int c2)
{
    return s.row_text(row).substr(static_cast<size_t>(c1 - 1), static_cast<size_t>(c2 - c1 + 1));
}

std::string bytes(std::initializer_list<int> codes)
{
    std::string s;
    for (int c : codes)
        s.push_back(static_cast<char>(c));
    return s;
}

} // namespace

TEST(Frames, EveryStyleUsesItsCharacters)
{
    struct Case {
        int style;
        std::string top, middle, bottom;
    };
    const Case cases[] = {
        {0, "    ", "    ", "    "},
        {1, bytes({218, 196, 196, 191}), bytes({179, ' ', ' ', 179}), bytes({192, 196, 196, 217})},
        {2, bytes({201, 205, 205, 187}), bytes({186, ' ', ' ', 186}), bytes({200, 205, 205, 188})},
        {3, bytes({214, 196, 196, 183}), bytes({186, ' ', ' ', 186}), bytes({211, 196, 196, 189})},
        {4, bytes({213, 205, 205, 184}), bytes({179, ' ', ' ', 179}), bytes({212, 205, 205, 190})},
        {42, "****", bytes({'*', 'x', 'x', '*'}), "****"},
    };
    for (const Case& c : cases) {
        ScriptedPlatform p;
        Screen s(p);
        s.fill_area(1, 1, 80, 25, 7, 0, 'x');
        if (c.style == 42)
            s.draw_frame(3, 2, 6, 4, 15, 1, c.style);
        else
            s.draw_box(3, 2, 6, 4, 15, 1, c.style);
        SCOPED_TRACE(c.style);
        EXPECT_EQ(row_part(s, 2, 3, 6), c.top);
        EXPECT_EQ(row_part(s, 3, 3, 6), c.middle);
        EXPECT_EQ(row_part(s, 4, 3, 6), c.bottom);
        EXPECT_EQ(s.video().at(3, 2).attr, 0x1F);
        EXPECT_EQ(s.video().at(2, 2).ch, 'x');
    }
}

TEST(Frames, VerticalLineCharacters)
{
    const std::pair<int, int> cases[] = {{0, ' '}, {1, 179}, {4, 179}, {6, 179}, {8, 179},
                                         {2, 186}, {3, 186}, {7, 186}, {9, 186}};
    for (auto [style, ch] : cases) {
        ScriptedPlatform p;
        Screen s(p);
        s.draw_vertical_line(10, 3, 5, 14, 1, style);
        for (int row = 3; row <= 5; ++row)
            EXPECT_EQ(s.video().at(10, row).ch, ch) << "style " << style;
        EXPECT_EQ(s.video().at(10, 6).ch, ' ');
    }
}

TEST(Writing, CutsAtEightyAndNeverLeavesTheScreen)
{
    ScriptedPlatform p;
    Screen s(p);
    s.write_at(75, 25, 14, 4, std::string(100, 'a'));
    EXPECT_EQ(row_part(s, 25, 75, 80), "aaaaaa");
    EXPECT_EQ(s.video().at(75, 25).attr, 0x4E);
    s.write_at(1, 26, 7, 0, "never"); // no row 26: nothing changes, nothing breaks
    // Every byte a glyph of its own, the high ones too, each cell in the attribute written.
    const std::string bytes = "\x01\xB3\xFF az\x80\x7F" "0123456789\xDB\xC4\xFE";
    s.write_at(-1, 2, 15, 1, bytes); // starts two columns left of the screen
    for (size_t i = 2; i < bytes.size(); ++i) {
        const Cell cell = s.video().at(static_cast<int>(i) - 1, 2);
        EXPECT_EQ(cell.ch, static_cast<uint8_t>(bytes[i])) << i;
        EXPECT_EQ(cell.attr, 0x1F) << i;
    }
    EXPECT_EQ(s.video().at(static_cast<int>(bytes.size()) - 1, 2).ch, ' ');
    s.write_centered(1, 80, 19, 14, 4, "abc");
    EXPECT_EQ(row_part(s, 19, 39, 41), "abc");
    s.write_centered(10, 12, 3, 7, 0, "longer");
    EXPECT_EQ(row_part(s, 3, 10, 15), "longer");
}

TEST(Windows, ShadowAndRestoreInOrder)
{
    ScriptedPlatform p;
    Screen s(p);
    s.fill_area(1, 1, 80, 25, 7, 1, '.');
    const VideoMemory before = s.video();
    s.move_cursor(5, 5);
    s.open_window(10, 5, 20, 8, 15, 4, 7); // style 2 with a shadow
    EXPECT_EQ(s.video().at(10, 5).ch, 201);
    for (int row = 6; row <= 9; ++row) {
        EXPECT_EQ(s.video().at(9, row).ch, 219) << row;
        EXPECT_EQ(s.video().at(9, row).attr, 0x08);
    }
    for (int col = 10; col <= 18; ++col)
        EXPECT_EQ(s.video().at(col, 9).ch, 219) << col;
    EXPECT_EQ(s.video().at(19, 9).ch, '.');
    EXPECT_EQ(s.video().at(9, 5).ch, '.');

    const VideoMemory with_first = s.video();
    s.move_cursor(30, 12);
    s.open_window(15, 7, 40, 12, 14, 1, 1);
    s.close_window();
    EXPECT_EQ(s.video(), with_first);
    EXPECT_EQ(s.cursor().col, 30);
    s.close_window();
    EXPECT_EQ(s.video(), before);
    EXPECT_EQ(s.cursor().col, 5);
    s.close_window(); // none open: nothing happens
    EXPECT_EQ(s.video(), before);
}

TEST(Windows, AtMostTenOpen)
{
    ScriptedPlatform p;
    Screen s(p);
    for (int i = 0; i < 11; ++i)
        s.open_window(1 + i, 1, 20 + i, 5, 7, 0, 1);
    EXPECT_EQ(s.open_window_count(), 10);
    EXPECT_EQ(s.video().at(10, 1).ch, 218); // the tenth window was drawn
    EXPECT_EQ(s.video().at(11, 1).ch, 196); // the eleventh was not
}

TEST(Slots, SaveRestoreDisposeAndTheNoOps)
{
    ScriptedPlatform p;
    Screen s(p);
    s.write_at(1, 1, 7, 0, "first");
    s.save_screen(12);
    s.save_screen(13); // beyond the slots: nothing
    s.write_at(1, 1, 7, 0, "other");
    s.restore_screen(3); // empty slot: nothing
    EXPECT_EQ(row_part(s, 1, 1, 5), "other");
    s.restore_screen(12);
    EXPECT_EQ(row_part(s, 1, 1, 5), "first");
    s.dispose_screen(12);
    EXPECT_FALSE(s.slot_in_use(12));
    s.write_at(1, 1, 7, 0, "third");
    s.restore_screen(12);
    EXPECT_EQ(row_part(s, 1, 1, 5), "third");
}

TEST(Cursor, ShapeFollowsTheDisplay)
{
    ScriptedPlatform colour;
    Screen a(colour);
    a.hide_cursor();
    a.show_cursor();
    EXPECT_EQ(a.cursor().start_line, 6);
    EXPECT_EQ(a.cursor().end_line, 7);
    ScriptedPlatform mono;
    mono.colour = false;
    Screen b(mono);
    b.show_cursor();
    EXPECT_EQ(b.cursor().start_line, 12);
    EXPECT_EQ(b.cursor().end_line, 13);
    EXPECT_FALSE(b.is_colour_display());
}

TEST(Console, ClearScreenUsesConsoleColoursAndHomesTheCursor)
{
    ScriptedPlatform p;
    Screen s(p);
    s.set_console_attribute(0x1E);
    s.move_cursor(40, 10);
    s.clear_screen();
    EXPECT_EQ(s.video().at(80, 25), (Cell{' ', 0x1E}));
    EXPECT_EQ(s.cursor().col, 1);
    EXPECT_EQ(s.cursor().row, 1);
    s.reset_colours();
    EXPECT_EQ(s.console_attribute(), 0x07);
}

TEST(Keys, ExtendedKeyMapping)
{
    struct Case {
        int scan;
        std::optional<int> code;
    };
    const Case cases[] = {
        {14, std::nullopt}, {15, 143}, {25, 153}, {26, std::nullopt}, {29, std::nullopt},
        {30, 158}, {38, 166}, {39, std::nullopt}, {43, std::nullopt}, {44, 172}, {50, 178},
        {51, std::nullopt}, {58, std::nullopt}, {59, 187}, {68, 196}, {69, std::nullopt},
        {70, std::nullopt}, {71, 199}, {72, 200}, {73, 201}, {74, std::nullopt}, {75, 203},
        {76, std::nullopt}, {77, 205}, {78, std::nullopt}, {79, 207}, {80, 208}, {127, 255},
        {128, 134}, {140, 146}, {141, std::nullopt}, {0, std::nullopt}, {255, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(extended_key_code(c.scan), c.code) << "scan " << c.scan;
}

TEST(Keys, EventsBecomeKeyCodesAndDroppedKeysAreSkipped)
{
    ScriptedPlatform p;
    using K = InputEvent::Kind;
    // A typed character beyond ASCII shares its number with an extended key or a mouse
    // event: it is none of them (0x84, ä, would be the right button). The middle button
    // has no command.
    p.event({K::extended, 14}).event({K::character, 0x84}).event({K::character, 0xA0}).event({K::mouse_middle, 0});
    p.event({K::character, 'a'});
    p.event({K::extended, 72});
    p.event({K::mouse_left, 0}).event({K::mouse_right, 0}).event({K::wheel_up, 0}).event({K::wheel_down, 0});
    Screen s(p);
    EXPECT_EQ(s.get_key(), 'a');
    EXPECT_EQ(s.get_key(), key::up);
    EXPECT_EQ(s.get_key(), key::mouse_left);
    EXPECT_EQ(s.get_key(), key::mouse_right);
    EXPECT_EQ(s.get_key(), key::mouse_up);
    EXPECT_EQ(s.get_key(), key::mouse_down);
    EXPECT_GE(p.present_count(), 1);
}

// A press of a button within 200 ms of the last press of that button taken is dropped; the
// time counts from the press taken, and each button and the wheel count alone.
TEST(Keys, ADoubleClickIsOneClick)
{
    struct Case {
        const char* name;
        std::function<void(ScriptedPlatform&)> presses;
        std::vector<int> keys; // before the 'z' that ends each script
    };
    const Case cases[] = {
        {"a double left click", [](ScriptedPlatform& p) { p.click(36, 10).after_ms(60).click(36, 10); },
         {key::mouse_left}},
        {"a double right click", [](ScriptedPlatform& p) { p.key(key::mouse_right).after_ms(60).key(key::mouse_right); },
         {key::mouse_right}},
        {"199 ms apart", [](ScriptedPlatform& p) { p.click(36, 10).after_ms(199).click(36, 10); }, {key::mouse_left}},
        {"200 ms apart: two clicks", [](ScriptedPlatform& p) { p.click(36, 10).after_ms(200).click(36, 10); },
         {key::mouse_left, key::mouse_left}},
        {"from the press taken, not the one dropped",
         [](ScriptedPlatform& p) { p.click(36, 10).after_ms(150).click(36, 10).after_ms(50).click(36, 10); },
         {key::mouse_left, key::mouse_left}},
        {"a key between", [](ScriptedPlatform& p) { p.click(36, 10).key('x').click(36, 10); }, {key::mouse_left, 'x'}},
        {"left, then right", [](ScriptedPlatform& p) { p.click(36, 10).key(key::mouse_right).click(36, 10); },
         {key::mouse_left, key::mouse_right}},
        {"the wheel is no press", [](ScriptedPlatform& p) { p.key(key::mouse_up).key(key::mouse_up).key(key::mouse_down); },
         {key::mouse_up, key::mouse_up, key::mouse_down}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPlatform p;
        c.presses(p);
        p.key('z');
        Screen s(p);
        std::vector<int> got;
        for (int k = s.get_key(); k != 'z'; k = s.get_key())
            got.push_back(k);
        EXPECT_EQ(got, c.keys);
    }
    // The 200 ms count from when a press came: one that came 60 ms after the first is dropped
    // however long the first one's action took before the next key was read.
    ScriptedPlatform slow;
    InputEvent first{InputEvent::Kind::mouse_left, 0}, second = first;
    first.came_ms = 1000;
    second.came_ms = 1060;
    slow.event(first).event(second).key('z');
    Screen late(slow);
    EXPECT_EQ(late.get_key(), key::mouse_left);
    slow.advance_ms(300);
    EXPECT_EQ(late.get_key(), 'z');
    // Where a dropped press landed is not the last click.
    ScriptedPlatform p;
    p.click(36, 10).click(1, 1);
    Screen s(p);
    EXPECT_EQ(s.get_key(), key::mouse_left);
    EXPECT_THROW(s.get_key(), ScriptExhausted);
    EXPECT_EQ(s.last_click(), (ScreenPoint{36, 10}));
}

// Keys that have arrived are taken without showing the screen each leaves: the screen is
// shown before the reader waits, at the state the last of them left, and each key that
// comes alone is shown before. An event that turns out to be no key still leaves no wait
// unshown.
TEST(Keys, AnArrivedKeyIsTakenWithoutAFrame)
{
    struct Case {
        const char* name;
        std::function<void(ScriptedPlatform&)> script;
        std::vector<std::string> shown; // what the typed row showed at each present
    };
    using K = InputEvent::Kind;
    const Case cases[] = {
        {"a burst, then a key alone", [](ScriptedPlatform& p) { p.type("abc").after_ms(100).key('d'); },
         {"abc", "abcd"}},
        {"each key alone", [](ScriptedPlatform& p) { p.after_ms(100).key('a').after_ms(100).key('b'); }, {"", "a", "ab"}},
        {"a burst ending in the middle button",
         [](ScriptedPlatform& p) { p.type("ab").event({K::mouse_middle, 0}).after_ms(100).key('d'); },
         {"ab", "abd"}},
        {"a burst ending in a double click",
         [](ScriptedPlatform& p) { p.type("a").key(key::mouse_left).key(key::mouse_left).after_ms(100).key('d'); },
         {"a\x85", "a\x85" "d"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPlatform p;
        p.tells_input_waiting = true;
        c.script(p);
        Screen s(p);
        std::vector<std::string> shown;
        p.on_present = [&](const VideoMemory&) { shown.push_back(p.presented_row(1).substr(0, 4)); };
        std::string typed;
        try {
            for (;;) {
                s.write_at(1, 1, 7, 0, typed);
                typed.push_back(static_cast<char>(s.get_key()));
            }
        } catch (const ScriptExhausted&) {
        }
        for (std::string& row : shown)
            row.erase(row.find_last_not_of(' ') + 1);
        EXPECT_EQ(shown, c.shown);
    }
}

TEST(Keys, BreakAndTerminationEndTheRun)
{
    ScriptedPlatform p;
    p.event({InputEvent::Kind::break_key, 0}).event({InputEvent::Kind::terminate, 15});
    Screen s(p);
    try {
        s.get_key();
        FAIL() << "break key did not end the run";
    } catch (const RunTimeError& e) {
        EXPECT_EQ(e.code, 255);
    }
    try {
        s.get_key();
        FAIL() << "termination did not end the run";
    } catch (const Terminated& t) {
        EXPECT_EQ(t.signal_number, 15);
    }
}

TEST(ReadLine, EditingKeys)
{
    struct Case {
        std::string typed; // \x08 Backspace, \x1b Esc; Enter is added
        int max;
        std::string result;
        std::string echo; // what stays on the row
    };
    const Case cases[] = {
        {"hello", 255, "hello", "hello   "},
        {"helo\x08lo", 255, "hello", "hello   "},
        {"\x08\x08x", 255, "x", "x   "},
        {"wrong\x1bright", 255, "right", "right   "},
        {"abcdefghijklmnopqrst", 16, "abcdefghijklmnop", "abcdefghijklmnopqrst"},
        {"", 255, "", "    "},
    };
    for (const Case& c : cases) {
        ScriptedPlatform p;
        p.type(c.typed).key(key::up).key(key::enter);
        Screen s(p);
        s.set_console_attribute(0x4E);
        s.move_cursor(8, 25);
        EXPECT_EQ(s.read_line(c.max), c.result) << c.typed;
        // The echo shows everything typed, in the console colours.
        EXPECT_EQ(s.row_text(25).substr(7, c.echo.size()), c.echo);
        EXPECT_EQ(s.video().at(8, 25).attr, c.result.empty() ? 0x07 : 0x4E);
    }
}

// Characters typed past the row's end are kept but not shown; erasing them leaves the row,
// and the label before the echo, as they were.
TEST(ReadLine, EchoStopsAtTheRowsEnd)
{
    ScriptedPlatform p;
    const std::string typed = std::string(70, 'a') + "bcdefghijklmno";
    p.type(typed).key(key::enter).type(typed + std::string(typed.size(), '\x08') + "ok").key(key::enter);
    Screen s(p);
    s.write_at(1, 25, 7, 0, "Find : ");
    s.move_cursor(8, 25);
    EXPECT_EQ(s.read_line(255), typed);
    EXPECT_EQ(s.row_text(25), "Find : " + typed.substr(0, 73));
    s.write_at(8, 25, 7, 0, std::string(73, ' '));
    s.move_cursor(8, 25);
    EXPECT_EQ(s.read_line(255), "ok");
    EXPECT_EQ(s.row_text(25), "Find : ok" + std::string(71, ' '));
}

// A paste brings its text into the line; its line ends, Backspaces and Escs do nothing, so
// that what follows a pasted line end is not read as commands once the line has ended.
TEST(ReadLine, APasteIsTextOnly)
{
    ScriptedPlatform p;
    p.paste("ab\rcd\x08\x1b" "e").key('f').key(key::enter);
    Screen s(p);
    EXPECT_EQ(s.read_line(255), "abcdef");
    EXPECT_TRUE(p.script_done());
}

TEST(ReadLine, TakesAtMost126Characters)
{
    ScriptedPlatform p;
    p.type(std::string(130, 'z')).key(key::enter);
    Screen s(p);
    EXPECT_EQ(s.read_line(255).size(), 126u);
}
