// The frame encoder's capabilities read from real terminfo entries.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/terminal/decimal_caps.h"
#include "platform/terminal/terminal_caps.h"
#include "platform/terminal/terminfo_entry.h"
#include "terminal_frames.h"

namespace octavo::terminal {
namespace {

// The capabilities of terminal `name`, read from its terminfo entry.
TerminalCaps caps_of(const char* name, ColourDepth depth)
{
    std::FILE* out = std::fopen("/dev/null", "w");
    const bool loaded = load_terminfo(name, fileno(out));
    std::fclose(out);
    if (!loaded) {
        ADD_FAILURE() << "no terminfo entry " << name;
        return {};
    }
    TerminalCaps caps = terminfo_caps(depth);
    free_terminfo();
    return caps;
}

TEST(TerminalCaps, FilledInAndWithoutPadding)
{
    struct Case {
        const char* term;
        ColourDepth depth;
        bool background_erase;
    };
    for (const Case& c : {Case{"xterm-256color", ColourDepth::xterm256, true}, Case{"screen", ColourDepth::eight, false},
                          Case{"vt100", ColourDepth::none, false}, Case{"linux", ColourDepth::eight, true}}) {
        SCOPED_TRACE(c.term);
        const TerminalCaps caps = caps_of(c.term, c.depth);
        EXPECT_EQ(caps.cursor_address(4, 9), "\x1b[5;10H");
        ASSERT_TRUE(caps.scroll_region);
        EXPECT_EQ(caps.scroll_region(0, 23), "\x1b[1;24r");
        EXPECT_EQ(caps.erases_in_background, c.background_erase);
        EXPECT_TRUE(caps.last_cell_safe);
        // vt100 pads with $<n>: delays for serial lines, never bytes for the screen.
        for (const std::string& s : {caps.reset_attributes, caps.clear_screen, caps.clear_to_line_end, caps.reverse,
                                     caps.scroll_forward, caps.cursor_address(0, 0)})
            EXPECT_EQ(s.find("$<"), std::string::npos) << s;
        if (c.depth != ColourDepth::none) {
            ASSERT_TRUE(caps.foreground && caps.background);
            EXPECT_EQ(caps.foreground(4), "\x1b[34m");
            EXPECT_EQ(caps.background(1), "\x1b[41m");
        }
    }
}

TEST(DecimalCap, TakesBytesAndDecimalParametersOnly)
{
    struct Case {
        const char* cap;
        const char* filled; // with 4 and 9; nullptr: left to tiparm
    };
    const Case cases[] = {
        {"\x1b[%i%p1%d;%p2%dH", "\x1b[5;10H"},
        {"\x1b[%p1%dC", "\x1b[4C"},
        {"\x1b[%p2%d;%p1%dR", "\x1b[9;4R"},
        {"%p1%d%%%p1%d", "4%4"},
        {"\x1b[H", "\x1b[H"},
        {"", ""},
        {"\x1b[%p1%{1}%+%dG", nullptr}, // arithmetic
        {"\x1b[%p1%2dG", nullptr},       // a width
        {"\x1b[%p1%cG", nullptr},        // a character
        {"\x1b[%p3%dG", nullptr},
        {"\x1b[%p1%d;%i%p2%dH", nullptr}, // %i after a parameter raises only the later one
        {"\x1b[%?%p1%{8}%<%t3%p1%d%e38;5;%p1%d%;m", nullptr},
        {"\x1b[%p1", nullptr},
        {"\x1b[5%", nullptr},
    };
    for (const Case& c : cases) {
        const auto parsed = DecimalCap::parse(c.cap);
        ASSERT_EQ(parsed.has_value(), c.filled != nullptr) << c.cap;
        if (parsed) {
            EXPECT_EQ(parsed->fill(4, 9), c.filled) << c.cap;
        }
    }
}

// Over the families' entries, every capability the frames fill in comes out as tiparm makes
// it (terminfo_with), whichever way it is filled.
TEST(DecimalCap, FillsInAsTiparmDoes)
{
    int filled_here = 0;
    for (const emulated::Family& family : emulated::terminal_families) {
        SCOPED_TRACE(family.term);
        std::FILE* out = std::fopen("/dev/null", "w");
        ASSERT_TRUE(load_terminfo(family.term, fileno(out)));
        std::fclose(out);
        const TerminalCaps caps = terminfo_caps(family.depth);
        for (const char* name : {"cup", "csr", "vpa", "hpa", "cuf", "setaf", "setab"})
            filled_here += DecimalCap::parse(terminfo_text(name)).has_value() ? 1 : 0;
        for (int a = 0; a < 256; ++a) {
            for (int b = 0; b < 80; b += a < 25 ? 1 : 79) {
                EXPECT_EQ(caps.cursor_address(a, b), terminfo_with("cup", a, b));
                if (caps.scroll_region) {
                    EXPECT_EQ(caps.scroll_region(a, b), terminfo_with("csr", a, b));
                }
            }
            if (caps.row_address) {
                EXPECT_EQ(caps.row_address(a), terminfo_with("vpa", a));
            }
            if (caps.column_address) {
                EXPECT_EQ(caps.column_address(a), terminfo_with("hpa", a));
            }
            if (caps.column_forward) {
                EXPECT_EQ(caps.column_forward(a), terminfo_with("cuf", a));
            }
            if (caps.foreground) {
                EXPECT_EQ(caps.foreground(a), terminfo_with("setaf", a));
                EXPECT_EQ(caps.background(a), terminfo_with("setab", a));
            }
        }
        free_terminfo();
    }
    // The moves of all nine entries are in the plain form: the comparison above is of both ways.
    EXPECT_GE(filled_here, 9 * 4);
}

// The end of standout ends reverse video alone on most terminals; vt100's is a full reset,
// which would also end bold and blink: there only a reset and everything again will do.
TEST(TerminalCaps, ReverseEndsAloneOnlyWhereItSaysSo)
{
    EXPECT_EQ(caps_of("xterm", ColourDepth::eight).reverse_off, "\x1b[27m");
    EXPECT_EQ(caps_of("linux", ColourDepth::eight).reverse_off, "\x1b[27m");
    EXPECT_EQ(caps_of("vt100", ColourDepth::none).reverse_off, "");
    // screen's standout is italics, not reverse video.
    EXPECT_EQ(caps_of("screen-256color", ColourDepth::xterm256).reverse_off, "");
}

// Reverse video mixes with colours unless the entry's no_color_video says it does not
// (PuTTY's: ncv#22, underline, reverse and dim).
TEST(TerminalCaps, ReverseWithColoursOnlyWhereAllowed)
{
    EXPECT_TRUE(caps_of("xterm-256color", ColourDepth::xterm256).reverse_with_colour);
    EXPECT_TRUE(caps_of("linux", ColourDepth::eight).reverse_with_colour); // ncv#18: underline, dim
    EXPECT_FALSE(caps_of("putty-256color", ColourDepth::xterm256).reverse_with_colour);
}

// The families of terminals users meet, each with the bytes of its own terminfo entry and
// the colour depth the presenter picks for it (see the presenter's tests): every frame
// shows video memory exactly, as xterm and as the Linux console combine attributes.
TEST(TerminalFamilies, EveryFrameLooksAlikeUnderBothOrders)
{
    for (const emulated::Family& f : emulated::terminal_families) {
        SCOPED_TRACE(f.term);
        emulated::Terminal t(caps_of(f.term, f.depth));
        if (!t.caps.cursor_address)
            continue; // no such entry: caps_of has failed the test already
        emulated::show_frames_of_every_kind(t, f.depth, !t.caps.last_cell_safe);
    }
}

} // namespace
} // namespace octavo::terminal
