// The frame encoder's bytes played on a small terminal emulator: the screen must come out
// as video memory says, in the way xterm combines attributes and in the way the Linux
// console does, and scrolls and small changes must cost little.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/terminal/frame_encoder.h"
#include "platform/terminal/frame_pen.h"
#include "support/ansi_caps.h"
#include "terminal_emulator.h"
#include "terminal_frames.h"

using namespace octavo;
using namespace octavo::terminal;
using namespace octavo::terminal::emulated;

namespace {

// Yellow on blue by reverse video over blue on yellow, bold for the bright half.
void show_the_old_trick()
{
    VideoMemory v;
    for (Cell& c : v.cells)
        c = Cell{' ', 0x07};
    v.at(1, 1) = Cell{'A', 0x1E};
    Emulator e;
    e.play("\x1b[H\x1b[0;34;43;1;7mA");
    expect_shows(e, v, ColourDepth::eight, "the old trick");
}

} // namespace

// The emulator's two orders give what the real terminals showed: in xterm ESC [0;34;43;1;7m
// is brown on bright blue, on the Linux console yellow on blue; with ESC [0;30;40;1;7m a
// full block is black on dark grey in xterm and dark grey on the console.
TEST(TerminalEmulator, CombinesAttributesAsXtermAndTheLinuxConsoleDo)
{
    Emulator t;
    t.play("\x1b[H\x1b[0;34;43;1;7mA\x1b[0;30;40;1;7m\xe2\x96\x88\x1b[0;33;44;1mB\x1b[0;5;7;31;42mC");
    EXPECT_EQ(t.look(1, 1, Order::xterm), (Look{3, 12, false}));
    EXPECT_EQ(t.look(1, 1, Order::linux_console), (Look{11, 4, false}));
    EXPECT_EQ(t.look(2, 1, Order::xterm), (Look{0, 8, false}));
    EXPECT_EQ(t.look(2, 1, Order::linux_console), (Look{8, 0, false}));
    // Bold without reverse video, and plain colours under reverse video, look alike.
    for (const Order order : both_orders) {
        EXPECT_EQ(t.look(3, 1, order), (Look{11, 4, false}));
        EXPECT_EQ(t.look(4, 1, order), (Look{2, 1, true}));
    }
    // The encoder's rule: the trick it once used fails the check of every frame.
    EXPECT_FATAL_FAILURE(show_the_old_trick(), "reverse video with bold");
}

TEST(FrameEncoder, EveryFrameShowsVideoMemoryExactly)
{
    for (ColourDepth depth : {ColourDepth::xterm256, ColourDepth::sixteen, ColourDepth::eight, ColourDepth::none}) {
        SCOPED_TRACE("depth " + std::to_string(static_cast<int>(depth)));
        Terminal t(depth);
        show_frames_of_every_kind(t, depth, false);
    }
}

// A terminal that erases in its own colours and scrolls when its last cell is written: the
// encoder must draw scrolled-in and cleared rows itself and never write that cell.
TEST(FrameEncoder, OlderTerminalsGetTheSameScreens)
{
    for (ColourDepth depth : {ColourDepth::xterm256, ColourDepth::none}) {
        SCOPED_TRACE("depth " + std::to_string(static_cast<int>(depth)));
        Terminal t(depth);
        t.caps.erases_in_background = false;
        t.caps.last_cell_safe = false;
        t.emulator.erases_in_background = false;
        t.emulator.wraps_at_once = true;
        show_frames_of_every_kind(t, depth, true);
    }
}

// An unchanged screen sends nothing but a move of the cursor, unless the terminal may not
// show some of its cells.
TEST(FrameEncoder, AnUnchangedScreenSendsNothing)
{
    for (const ColourDepth depth : {ColourDepth::xterm256, ColourDepth::none}) {
        Terminal t(depth);
        t.show(viewer_screen(5));
        EXPECT_EQ(t.show(viewer_screen(5)), 0u);
        EXPECT_EQ(encode_frame(t.caps, t.model, viewer_screen(5), CursorState{7, 3, true}), "\x1b[3;7H" + t.caps.cursor_visible);
        EXPECT_EQ(encode_frame(t.caps, t.model, viewer_screen(5), CursorState{7, 3, true}), "");
        // Something else wrote a cell, and the encoder knows only that it may have.
        t.emulator.play("\x1b[10;11HX");
        t.model.known[9].reset(10);
        t.model.row = t.model.col = -1;
        t.emulator.play(encode_frame(t.caps, t.model, viewer_screen(5), CursorState{7, 3, true}));
        expect_shows(t.emulator, viewer_screen(5), depth, "after a cell not known");
        EXPECT_EQ(t.emulator.row(), 3);
        EXPECT_EQ(t.emulator.col(), 7);
    }
}

// One line down: the terminal scrolls the text rows, and only the new line and the changed
// digit of the position field travel; the status line stays where it is.
// Blanks that differ only in their unseen foreground must not hide a scroll either.
TEST(FrameEncoder, OneLineScrollSendsTheNewLineNotTheScreen)
{
    for (int tail_fg : {-1, 14})
        for (int direction : {1, -1}) {
            SCOPED_TRACE("direction " + std::to_string(direction) + ", tail " + std::to_string(tail_fg));
            Terminal t(ColourDepth::xterm256);
            t.show(viewer_screen(100, 0x07, 0x70, tail_fg));
            const int top = 100 + direction;
            const size_t bytes = t.show(viewer_screen(top, 0x07, 0x70, tail_fg));
            expect_shows(t.emulator, viewer_screen(top, 0x07, 0x70, tail_fg), ColourDepth::xterm256, "after");
            const std::string fresh = line_text(direction > 0 ? top + 23 : top);
            const size_t visible = fresh.find_last_not_of(' ') + 1;
            EXPECT_LT(bytes, visible + 50);
            // The next line down, with the region already set: less again.
            const size_t again = t.show(viewer_screen(top + direction, 0x07, 0x70, tail_fg));
            EXPECT_LT(again, visible + 40);
        }
}

TEST(FrameEncoder, AChangedDigitSendsOneCellAndAMove)
{
    Terminal t(ColourDepth::xterm256);
    VideoMemory v = viewer_screen(1);
    t.show(v);
    v.at(7, 25).ch = '2';
    const size_t bytes = t.show(v);
    expect_shows(t.emulator, v, ColourDepth::xterm256, "after the digit");
    EXPECT_LE(bytes, 8u); // ESC [ 25 ; 7 H and the digit: the attribute is still in force
}

// Near the cursor a step beats an address: back one column, home, up one row.
TEST(FrameEncoder, ShortStepsWhereTheCursorIsNear)
{
    struct Case {
        const char* what;
        int col, row;
        char ch;
        std::string starts;
    };
    const Case cases[] = {
        {"the same digit again", 7, 25, '3', "\b3"},
        {"the top left cell", 1, 1, 'Q', "\x1b[H"},
        {"the cell above", 8, 24, 'Q', "\x1b[A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TerminalCaps caps = ansi_caps(ColourDepth::xterm256);
        TerminalModel model;
        Emulator e;
        VideoMemory v = viewer_screen(1);
        e.play(encode_frame(caps, model, v, hidden));
        v.at(7, 25).ch = '2'; // leaves the cursor right of the digit, in the status line
        e.play(encode_frame(caps, model, v, hidden));
        v.at(c.col, c.row).ch = static_cast<uint8_t>(c.ch);
        const std::string bytes = encode_frame(caps, model, v, hidden);
        EXPECT_EQ(bytes.substr(0, c.starts.size()), c.starts);
        e.play(bytes);
        expect_shows(e, v, ColourDepth::xterm256, "after the step");
    }
}

TEST(FrameEncoder, ReleaseGivesBackAPlainTerminalAndForgetsTheScreen)
{
    Terminal t(ColourDepth::sixteen);
    t.show(viewer_screen(1));
    t.show(viewer_screen(2)); // leaves a scrolling region set
    const std::string bytes = encode_release(t.caps, t.model, screen_rows);
    EXPECT_NE(bytes.find("\x1b[1;25r"), std::string::npos);
    EXPECT_NE(bytes.find("\x1b[?25h"), std::string::npos);
    EXPECT_FALSE(t.model.valid);
    Emulator fresh; // another program may have drawn anything meanwhile
    const std::string again = encode_frame(t.caps, t.model, viewer_screen(2), hidden);
    fresh.play(again);
    expect_shows(fresh, viewer_screen(2), ColourDepth::sixteen, "after release");
}

// The guide's title screen and its menu bar moving down, at every colour depth: bright
// yellow, white and dark grey over other colours, and the bar in reverse of the text.
TEST(FrameEncoder, TheTitleScreenLooksAlikeOnEveryTerminal)
{
    for (ColourDepth depth : {ColourDepth::xterm256, ColourDepth::sixteen, ColourDepth::eight, ColourDepth::none}) {
        SCOPED_TRACE("depth " + std::to_string(static_cast<int>(depth)));
        Terminal t(depth);
        for (int bar_row = 9; bar_row <= 17; ++bar_row) {
            t.show(title_screen(bar_row));
            expect_shows(t.emulator, title_screen(bar_row), depth, "bar on row " + std::to_string(bar_row));
            if (::testing::Test::HasFatalFailure())
                return;
        }
    }
}

// Where reverse video looks alike everywhere it still saves bytes: a status bar in black on
// light grey over light grey on black is ESC [7m, at eight colours as at 256.
TEST(FrameEncoder, ReverseVideoStillSavesBytesOverPlainColours)
{
    for (ColourDepth depth : {ColourDepth::xterm256, ColourDepth::sixteen, ColourDepth::eight}) {
        SCOPED_TRACE("depth " + std::to_string(static_cast<int>(depth)));
        Terminal t(depth);
        VideoMemory v = viewer_screen(1, 0x07, 0x07);
        t.show(v);
        v.at(1, 25) = Cell{'X', 0x70};
        const std::string bytes = encode_frame(t.caps, t.model, v, hidden);
        EXPECT_NE(bytes.find("\x1b[7m"), std::string::npos) << bytes;
        t.emulator.play(bytes);
        expect_shows(t.emulator, v, depth, "the bar's first cell");
    }
    // Not where terminfo says reverse video does not mix with colours.
    Terminal t(ColourDepth::xterm256);
    t.caps.reverse_with_colour = false;
    VideoMemory v = viewer_screen(1, 0x07, 0x07);
    t.show(v);
    v.at(1, 25) = Cell{'X', 0x70};
    const std::string bytes = encode_frame(t.caps, t.model, v, hidden);
    EXPECT_EQ(bytes.find("\x1b[7m"), std::string::npos) << bytes;
    t.emulator.play(bytes);
    expect_shows(t.emulator, v, ColourDepth::xterm256, "without reverse video");
}

// A monochrome screen mostly in reverse video (a chapter in black on cyan): clearing and
// scrolling erase in plain video, never under reverse, and the cells still come out right.
TEST(FrameEncoder, MonochromeScreensInReverseVideo)
{
    for (bool older : {false, true}) {
        SCOPED_TRACE(older ? "older terminal" : "xterm");
        Terminal t(ColourDepth::none);
        if (older) {
            t.caps.erases_in_background = t.emulator.erases_in_background = false;
            t.caps.last_cell_safe = false;
            t.emulator.wraps_at_once = true;
        }
        for (int top : {1, 2, 3, 2, 26, 27}) {
            t.show(viewer_screen(top, 0x30, 0x07));
            expect_shows(t.emulator, viewer_screen(top, 0x30, 0x07), ColourDepth::none,
                         "top " + std::to_string(top), older);
            if (::testing::Test::HasFatalFailure())
                return;
        }
    }
}

namespace {

// The bytes that bring row 3 from `shown` to `wanted` (see row_text_screen), played on the
// emulator, which must show the new row.
std::string bytes_for_row_change(const std::string& shown, const std::string& wanted, int yellow = -1)
{
    const TerminalCaps caps = ansi_caps(ColourDepth::xterm256);
    TerminalModel model;
    Emulator e;
    e.play(encode_frame(caps, model, row_text_screen(shown, yellow), hidden));
    const VideoMemory v = row_text_screen(wanted, yellow);
    const std::string bytes = encode_frame(caps, model, v, hidden);
    e.play(bytes);
    expect_shows(e, v, ColourDepth::xterm256, "after the row");
    return bytes;
}

} // namespace

// Between changed cells a few in place are written over, a longer stretch is stepped over.
TEST(FrameEncoder, ARowIsWrittenThroughShortStretchesInPlace)
{
    struct Case {
        const char* what;
        std::string shown, wanted, bytes;
        int yellow = -1; // the one cell in yellow, in both frames
    };
    const Case cases[] = {
        {"one and three in place", "abcdefghijklmnopqrst", "XbXdefXXXXXXXXXXXXXX", "\x1b[5GXbXdefXXXXXXXXXXXXXX"},
        {"four in place, no longer than the step", "abcdefghijklmnopqrst", "XbcdeXXXXXXXXXXXXXXX",
         "\x1b[5GXbcdeXXXXXXXXXXXXXXX"},
        {"six in place", "abcdefghijklmnopqrst", "XbcdefgXXXXXXXXXXXXX", "\x1b[5GX\x1b[6CXXXXXXXXXXXXX"},
        {"a glyph of two bytes in place", "ab\x81" "cdefghijklmnopqrstu", "Xb\x81" "cXXXXXXXXXXXXXXXXXX",
         "\x1b[5GXb\xc3\xbc" "cXXXXXXXXXXXXXXXXXX"},
        {"one in place in another colour", "abcdefghijklmnopqrst", "XbXdefXXXXXXXXXXXXXX",
         "\x1b[5GX\x1b[1CXdefXXXXXXXXXXXXXX", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(bytes_for_row_change(c.shown, c.wanted, c.yellow), c.bytes);
    }
}

// A row that becomes shorter ends in one erase; it starts where the cursor stands when the
// cells up to the first changed one are blank already, after rewriting a few cells in place.
TEST(FrameEncoder, AShorterRowIsErasedFromWhereTheCursorCanBe)
{
    struct Case {
        const char* what;
        std::string shown, wanted, bytes;
    };
    const Case cases[] = {
        {"a blank in place before the tail", "abc def ghi", "XYZ", "\x1b[5GXYZ\x1b[K"},
        {"two blanks in place", "abc  def ghi", "XYZ", "\x1b[5GXYZ\x1b[K"},
        {"a glyph in place before the tail", "abc.def ghi", "XYZ.", "\x1b[5GXYZ.\x1b[K"},
        {"a long stretch in place is stepped over", "abcdefghij klmnop", "Xbcdefghij", "\x1b[5GX\x1b[10C\x1b[K"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(bytes_for_row_change(c.shown, c.wanted), c.bytes);
    }
}

// The attribute a clear or a scroll leaves behind: the most cells', the lowest of equals,
// and never one an erase cannot take.
TEST(FramePen, MostCommonErasableAttribute)
{
    struct Case {
        const char* what;
        ColourDepth depth;
        std::vector<std::pair<int, uint8_t>> runs; // cells of each attribute
        uint8_t expected;
    };
    const Case cases[] = {
        {"one attribute", ColourDepth::eight, {{80, 0x1E}}, 0x1E},
        {"the most cells", ColourDepth::eight, {{2, 0x07}, {5, 0x1F}, {1, 0x70}}, 0x1F},
        {"the lowest of equals, wherever it stands", ColourDepth::eight, {{3, 0x1F}, {1, 0x70}, {3, 0x07}}, 0x07},
        {"a light background erases in colour", ColourDepth::eight, {{5, 0x70}, {2, 0x07}}, 0x70},
        {"not in reverse video on monochrome", ColourDepth::none, {{5, 0x70}, {2, 0x0F}}, 0x0F},
        {"grey on black where nothing erases", ColourDepth::none, {{5, 0x70}}, 0x07},
        {"no cells", ColourDepth::eight, {}, 0x07},
    };
    for (const Case& c : cases) {
        std::vector<Cell> cells;
        for (const auto& [count, attr] : c.runs)
            cells.insert(cells.end(), static_cast<size_t>(count), Cell{'x', attr});
        EXPECT_EQ(most_common_erasable(c.depth, cells.data(), cells.size()), c.expected) << c.what;
    }
}
