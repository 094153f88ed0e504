// DOS colours mapped to ANSI, xterm-256 and eight-colour terminals.
#include "platform/terminal/colours.h"

#include <array>
#include <cstddef>
#include <limits>

namespace octavo::terminal {

namespace {

struct Rgb {
    int r, g, b;
};

// The VGA text-mode palette: brown is (170, 85, 0), not dark yellow.
constexpr std::array<Rgb, 16> vga = {{
    {0, 0, 0}, {0, 0, 170}, {0, 170, 0}, {0, 170, 170},
    {170, 0, 0}, {170, 0, 170}, {170, 85, 0}, {170, 170, 170},
    {85, 85, 85}, {85, 85, 255}, {85, 255, 85}, {85, 255, 255},
    {255, 85, 85}, {255, 85, 255}, {255, 255, 85}, {255, 255, 255},
}};

// Takes n from 16 to 255 only: a smaller one would index the cube levels with a negative number.
// The grey ramp, 232 to 255, runs from 8 to 238 in steps of ten.
constexpr Rgb xterm256_rgb(int n)
{
    if (n >= 232) {
        const int v = 8 + 10 * (n - 232);
        return {v, v, v};
    }
    constexpr std::array<int, 6> level = {0, 95, 135, 175, 215, 255};
    // Three base-6 digits, red the highest: 130 gives i = 114, digits 3, 1, 0 and so (175, 95, 0),
    // the entry nearest to DOS brown.
    const int i = n - 16;
    return {level[static_cast<std::size_t>(i / 36)], level[static_cast<std::size_t>(i / 6 % 6)],
            level[static_cast<std::size_t>(i % 6)]};
}

} // namespace

int ansi_colour(int dos_colour)
{
    // DOS keeps blue in bit 0 and red in bit 2, ANSI the reverse, so the table swaps the two: 6
    // (110) becomes 3 (011). The mask drops the bright bit, which terminal_colour handles.
    constexpr std::array<int, 8> ansi = {0, 4, 2, 6, 1, 5, 3, 7};
    return ansi[static_cast<std::size_t>(dos_colour & 7)];
}

namespace {

constexpr int nearest_xterm256(int dos_colour)
{
    const Rgb want = vga[static_cast<std::size_t>(dos_colour & 15)];
    int best = 16;
    int best_distance = std::numeric_limits<int>::max();
    for (int n = 16; n < 256; ++n) {
        const Rgb c = xterm256_rgb(n);
        const int d = (c.r - want.r) * (c.r - want.r) + (c.g - want.g) * (c.g - want.g) +
                      (c.b - want.b) * (c.b - want.b);
        // On a tie the lower number stays.
        if (d < best_distance) {
            best = n;
            best_distance = d;
        }
    }
    return best;
}

// Worked out while compiling: every cell drawn asks for its colours.
constexpr std::array<int, 16> xterm256_table = [] {
    std::array<int, 16> t{};
    for (int c = 0; c < 16; ++c)
        t[static_cast<std::size_t>(c)] = nearest_xterm256(c);
    return t;
}();

} // namespace

int xterm256_colour(int dos_colour) { return xterm256_table[static_cast<std::size_t>(dos_colour & 15)]; }

TerminalColour terminal_colour(ColourDepth depth, int dos_colour, bool foreground)
{
    const bool bright = (dos_colour & 8) != 0;
    switch (depth) {
    case ColourDepth::xterm256: return {xterm256_colour(dos_colour), false};
    // Light red, DOS 12, is 1 + 8 = 9 here; with eight colours it is 1 with bold as a foreground
    // and plain 1 as a background.
    case ColourDepth::sixteen: return {ansi_colour(dos_colour) + (bright ? 8 : 0), false};
    case ColourDepth::eight: return {ansi_colour(dos_colour), foreground && bright};
    case ColourDepth::none: break;
    }
    return {0, foreground && bright};
}

} // namespace octavo::terminal
