// Printer output (first cut: nothing printed).
#include "printing/printer.h"

#include "startup/reader.h"

namespace octavo {

void open_printer(Reader&) {}
void print_screen(Reader&, int, int) {}
void print_all(Reader&) {}
std::string strip_markup(std::string_view line) { return std::string(line); }

} // namespace octavo
