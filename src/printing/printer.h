// Printing on LPT1: the screen or the whole chapter, and the printable form of a line.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace octavo {

struct Reader;

struct PrinterOutput {
    std::unique_ptr<PrinterPort> port; // LPT1, opened at start-up and kept for the whole run
};

// The status classes of query_printer.
namespace printer_status {
constexpr int ready = 0;
constexpr int out_of_paper = 1;
constexpr int not_selected = 2;
constexpr int busy = 3;
constexpr int io_error = 4;
} // namespace printer_status

void open_printer(Reader& r);
// 0..4 from a BIOS printer status byte; bits 0, 1, 2 and 6 do not count.
int classify_printer_status(uint8_t status);
int query_printer(Reader& r);
bool printer_is_ready(Reader& r);
void print_screen(Reader& r, int first, int last);
void print_all(Reader& r);
std::string strip_markup(std::string_view line);

} // namespace octavo
