// DOS colours on terminals of eight, sixteen and 256 colours.
#include <gtest/gtest.h>

#include <utility>

#include "platform/terminal/colours.h"

namespace octavo::terminal {
namespace {

TEST(TerminalColours, DosOrderBecomesAnsiOrder)
{
    const int ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    for (int dos = 0; dos < 8; ++dos)
        EXPECT_EQ(ansi_colour(dos), ansi[dos]) << dos;
    EXPECT_EQ(terminal_colour(ColourDepth::sixteen, 9, true).number, 12);  // light blue
    EXPECT_EQ(terminal_colour(ColourDepth::sixteen, 14, true).number, 11); // yellow
}

TEST(TerminalColours, Xterm256EntriesAreTheNearestVgaColours)
{
    // Brown is (170, 85, 0) on the VGA: cube entry (175, 95, 0), not a yellow.
    const std::pair<int, int> nearest[] = {
        {0, 16}, {1, 19}, {2, 34}, {3, 37}, {4, 124}, {5, 127}, {6, 130}, {7, 248},
        {8, 240}, {9, 63}, {10, 83}, {11, 87}, {12, 203}, {13, 207}, {14, 227}, {15, 231},
    };
    for (const auto& [dos, xterm] : nearest)
        EXPECT_EQ(xterm256_colour(dos), xterm) << dos;
}

TEST(TerminalColours, EightColoursShowBrightForegroundsInBold)
{
    const TerminalColour yellow = terminal_colour(ColourDepth::eight, 14, true);
    EXPECT_EQ(yellow.number, 3);
    EXPECT_TRUE(yellow.bold);
    EXPECT_FALSE(terminal_colour(ColourDepth::eight, 6, true).bold);
    EXPECT_FALSE(terminal_colour(ColourDepth::eight, 12, false).bold); // backgrounds never bold
}

} // namespace
} // namespace octavo::terminal
