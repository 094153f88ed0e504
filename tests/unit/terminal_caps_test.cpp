// The frame encoder's capabilities read from real terminfo entries.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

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
