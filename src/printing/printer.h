// Printing on LPT1: the screen or the whole chapter, and the printable form of a line.
#pragma once

#include <string>
#include <string_view>

namespace octavo {

struct Reader;

struct PrinterOutput {
    bool opened = false;             // the LPT1 device was opened at start-up
};

void open_printer(Reader& r);
void print_screen(Reader& r, int first, int last);
void print_all(Reader& r);
std::string strip_markup(std::string_view line);

} // namespace octavo
