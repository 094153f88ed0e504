// The terminal's terminfo entry: loaded once, and what the platform reads from it besides the
// frame encoder's capabilities (colour depth, size, mouse modes).
#pragma once

#include <string>
#include <utility>

#include "platform/terminal/colours.h"

namespace octavo::terminal {

// Loads the entry of `term` (TERM when null) for the terminal on `fd`; false when there is
// none. The tigetstr family reads the entry loaded last.
bool load_terminfo(const char* term, int fd);
// After a load failed: the system's error that keeps this process from opening a file
// (too many open), so that the entry could not be read whether it is there or not; 0 when
// files open and the entry is simply missing.
int terminfo_open_error();
// Frees the entry loaded last.
void free_terminfo();

// A capability without its padding ($<5>, $<2*/>): delays for terminals of serial lines,
// which only curses' own output routine understands.
std::string without_padding(std::string s);
// A string capability without its padding, or nothing when the terminal lacks it.
std::string terminfo_text(const char* name);
// A string capability with one or two parameters filled in; nothing when it is lacking.
std::string terminfo_with(const char* name, int a);
std::string terminfo_with(const char* name, int a, int b);

// The colours the entry offers: its count of colours, where it has the strings the frames
// set them with (setaf, setab); none without them.
ColourDepth terminfo_colour_depth();

// Columns and rows: the terminal's own (TIOCGWINSZ), else LINES and COLUMNS from the
// environment, else the entry's lines and cols.
std::pair<int, int> terminal_size(int fd);

// The bytes that switch mouse reports on or off; nothing where the terminal reports no mouse.
std::string mouse_mode_text(bool on);
// The bytes that switch bracketed paste on or off: the entry's own strings, else xterm's
// where the terminal reports the mouse as xterm does (it speaks xterm's modes); nothing
// elsewhere.
std::string paste_mode_text(bool on);

} // namespace octavo::terminal
