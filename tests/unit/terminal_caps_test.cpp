// The frame encoder's capabilities read from real terminfo entries.
#include <curses.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/terminal/terminal_caps.h"

namespace octavo::terminal {
namespace {

// The capabilities of terminal `name`, read while curses runs on it (into nowhere).
TerminalCaps caps_of(const char* name, ColourDepth depth)
{
    std::FILE* out = std::fopen("/dev/null", "w");
    std::FILE* in = std::fopen("/dev/null", "r");
    SCREEN* screen = newterm(name, out, in);
    if (screen == nullptr) {
        ADD_FAILURE() << "no terminfo entry " << name;
        std::fclose(out);
        std::fclose(in);
        return {};
    }
    set_term(screen);
    TerminalCaps caps = terminfo_caps(depth);
    endwin();
    delscreen(screen);
    std::fclose(out);
    std::fclose(in);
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

} // namespace
} // namespace octavo::terminal
