// Printer output: the lines of the screen or of the whole chapter on LPT1.
#include "printing/printer.h"

#include "services/message_bar.h"
#include "services/run_time_error.h"
#include "startup/reader.h"

namespace octavo {

namespace {

constexpr std::string_view line_ending = "\r\n";
constexpr std::string_view page_end = "\f\r\n";

void send(Reader& r, std::string_view text)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    if (!r.printer.port || !r.printer.port->write({bytes, text.size()}))
        raise_run_time_error(error_code::device_write_fault);
}

void print_lines(Reader& r, int first, int last)
{
    // Only lines of the chapter: a range past its end prints nothing more.
    if (first < 1)
        first = 1;
    if (last > r.line_table.line_count)
        last = r.line_table.line_count;
    for (int i = first; i <= last; ++i)
        send(r, strip_markup(r.line_table.line(i)) + std::string(line_ending));
}

void end_page(Reader& r)
{
    send(r, page_end);
    if (!r.printer.port->end_job())
        raise_run_time_error(error_code::device_write_fault);
}

// The command is abandoned with a message when the printer is not ready.
bool ready_or_tell(Reader& r)
{
    if (printer_is_ready(r))
        return true;
    message_bar(r.screen, "Printer not ready");
    return false;
}

} // namespace

void open_printer(Reader& r) { r.printer.port = r.platform.open_printer_port(r.platform.environment("LPT1")); }

int classify_printer_status(uint8_t status)
{
    if ((status & 0xB8) == 0x90)
        return printer_status::ready;
    if (status & 0x20)
        return printer_status::out_of_paper;
    if (!(status & 0x10))
        return printer_status::not_selected;
    if (!(status & 0x80))
        return printer_status::busy;
    return printer_status::io_error;
}

int query_printer(Reader& r)
{
    if (!r.printer.port)
        return printer_status::not_selected;
    return classify_printer_status(r.printer.port->status());
}

bool printer_is_ready(Reader& r) { return query_printer(r) == printer_status::ready; }

void print_screen(Reader& r, int first, int last)
{
    if (!r.book.settings.print_enabled || !ready_or_tell(r))
        return;
    print_lines(r, first, last);
    end_page(r);
}

void print_all(Reader& r)
{
    if (!r.book.settings.print_enabled || !ready_or_tell(r))
        return;
    r.screen.open_window(1, 20, 25, 20, 14, 4, 0);
    r.screen.write_centered(1, 25, 20, 14, 4, "Printing.. ");
    r.screen.present(); // the bar stands while the printer takes the lines
    print_lines(r, 1, r.line_table.line_count);
    r.screen.close_window();
    end_page(r);
}

} // namespace octavo
