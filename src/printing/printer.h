// Printing on LPT1: the screen or the whole chapter, and the printable form of a line.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "book/book.h"
#include "book/line_table.h"
#include "platform/platform.h"
#include "screen/screen.h"

namespace octavo {

// How printed lines are written: as Linux text for a person (UTF-8, LF) or in the PC's own
// bytes (CP437, CR LF, a form feed after each page).
enum class TextForm : uint8_t { person, pc };

struct Printer {
    std::unique_ptr<PrinterPort> port; // LPT1, opened at start-up and kept for the whole run
    bool pc_bytes_everywhere = false;  // OCTAVO_CHARSET=cp437: files and spoolers get PC bytes too
    const BinaryFile* book_file = nullptr; // the book's own file, never printed into, whatever LPT1 names

    // The form LPT1 takes, and the form of a file written with print to disk.
    TextForm port_form() const;
    TextForm file_form() const;
};

// The status classes of query_printer.
namespace printer_status {
constexpr int ready = 0;
constexpr int out_of_paper = 1;
constexpr int not_selected = 2;
constexpr int busy = 3;
constexpr int io_error = 4;
} // namespace printer_status

// LPT1 as the platform's setting names it, and the character set the OCTAVO_CHARSET
// setting asks for. An LPT1 that lands in `book_file` (open or opened later) is never ready.
void open_printer(Printer& printer, Platform& platform, const BinaryFile& book_file);
// 0..4 from a BIOS printer status byte; bits 0, 1, 2 and 6 do not count.
int classify_printer_status(uint8_t status);
int query_printer(const Printer& printer);
bool printer_is_ready(const Printer& printer);
// Lines first..last of the chapter, then a page end; nothing when the chapter may not be
// printed, and a message when the printer is not ready.
void print_screen(Printer& printer, const LineTable& lines, const ChapterSettings& settings, Screen& screen,
                  int first, int last);
// The whole chapter, with the "Printing.." bar while the printer takes it.
void print_all(Printer& printer, const LineTable& lines, const ChapterSettings& settings, Screen& screen);
// One chapter line as printed in `form`, its line end included.
std::string printed_line(std::string_view line, TextForm form);

} // namespace octavo
