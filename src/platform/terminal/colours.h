// DOS text colours on a terminal: ANSI order, the VGA palette in xterm's 256 colours.
#pragma once

namespace octavo::terminal {

// The ANSI colour number (0..7) of a DOS colour 0..7 (DOS 1 blue is ANSI 4, 4 red is ANSI 1).
int ansi_colour(int dos_colour);
// The xterm-256 palette entry nearest to the VGA colour of a DOS colour 0..15. Only the
// fixed cube and grey ramp (16..255) are candidates: entries 0..15 follow the user's theme.
int xterm256_colour(int dos_colour);

// How many colours this terminal shows and how the reader's 128 fg/bg combinations get
// onto it.
enum class ColourDepth { none, eight, sixteen, xterm256 };

// The terminal colour numbers and bold flag for one DOS foreground or background.
struct TerminalColour {
    int number;
    bool bold; // eight colours: the bright half of the foregrounds shown by bold
};
TerminalColour terminal_colour(ColourDepth depth, int dos_colour, bool foreground);

} // namespace octavo::terminal
