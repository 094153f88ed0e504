// DOS text colours on a terminal: ANSI order, the VGA palette in xterm's 256 colours, pairs.
#pragma once

#include <cstdint>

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

// The pair number of a DOS attribute's colours (blink bit ignored). Pair 0 stays the
// terminal's own colours, so that ncurses' reset after each update costs no colour codes;
// only on an eight-colour terminal, whose 64 pairs are just enough, does light grey on black
// take pair 0 (assume_default_colors gives it those colours).
int pair_number(ColourDepth depth, uint8_t attribute);
// COLOR_PAIRS that depth needs: 16 foregrounds on 8 backgrounds, or 8 on 8.
int pairs_needed(ColourDepth depth);
// Whether pair 0 holds light grey on black.
bool grey_on_black_is_pair_0(ColourDepth depth);

} // namespace octavo::terminal
