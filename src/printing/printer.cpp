// Printer output: the lines of the screen or of the whole chapter on LPT1.
#include "printing/printer.h"

#include "base/run_time_error.h"
#include "base/text.h"
#include "format/plain_text.h"
#include "screen/message_bar.h"

namespace octavo {

namespace {

// A PC printer's page ends with a form feed; a person's text has no pages.
constexpr std::string_view pc_page_end = "\f\r\n";

// The end of the run names the device or file that failed, as it names any file from outside.
[[noreturn]] void raise_write_fault(const Printer& printer)
{
    const std::string file = printer.port ? printer.port->file_name() : std::string();
    if (file.empty())
        raise_run_time_error(error_code::device_write_fault);
    raise_file_error(error_code::device_write_fault, file);
}

void send(Printer& printer, std::string_view text)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    if (!printer.port || !printer.port->write({bytes, text.size()}))
        raise_write_fault(printer);
}

void print_lines(Printer& printer, const LineTable& lines, int first, int last)
{
    const TextForm form = printer.port_form();
    // Only lines of the chapter: a range past its end prints nothing more.
    if (first < 1)
        first = 1;
    if (last > lines.line_count)
        last = lines.line_count;
    for (int i = first; i <= last; ++i)
        send(printer, printed_line(lines.line(i), form));
}

void end_page(Printer& printer)
{
    if (printer.port_form() == TextForm::pc)
        send(printer, pc_page_end);
    if (!printer.port->end_job())
        raise_write_fault(printer);
}

// The command is abandoned with a message when the printer is not ready.
bool ready_or_tell(const Printer& printer, Screen& screen)
{
    if (printer_is_ready(printer))
        return true;
    message_bar(screen, "Printer not ready");
    return false;
}

} // namespace

void open_printer(Printer& printer, Platform& platform, const BinaryFile& book_file)
{
    printer.port = platform.open_printer_port(platform.environment("LPT1"));
    printer.book_file = &book_file;
    const auto charset = platform.environment("OCTAVO_CHARSET");
    printer.pc_bytes_everywhere = charset && upper_case(*charset) == "CP437";
}

TextForm Printer::port_form() const
{
    return port && port->takes_unicode_text() && !pc_bytes_everywhere ? TextForm::person : TextForm::pc;
}

TextForm Printer::file_form() const { return pc_bytes_everywhere ? TextForm::pc : TextForm::person; }

std::string printed_line(std::string_view line, TextForm form)
{
    if (form == TextForm::pc)
        return plain_line(line) + "\r\n";
    return utf8_from_cp437(plain_line(line)) + "\n";
}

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

int query_printer(const Printer& printer)
{
    if (!printer.port || (printer.book_file && printer.port->writes_into(*printer.book_file)))
        return printer_status::not_selected;
    return classify_printer_status(printer.port->status());
}

bool printer_is_ready(const Printer& printer) { return query_printer(printer) == printer_status::ready; }

void print_screen(Printer& printer, const LineTable& lines, const ChapterSettings& settings, Screen& screen,
                  int first, int last)
{
    if (!settings.print_enabled || !ready_or_tell(printer, screen))
        return;
    print_lines(printer, lines, first, last);
    end_page(printer);
}

void print_all(Printer& printer, const LineTable& lines, const ChapterSettings& settings, Screen& screen)
{
    if (!settings.print_enabled || !ready_or_tell(printer, screen))
        return;
    screen.open_window(1, 20, 25, 20, 14, 4, 0);
    screen.write_centered(1, 25, 20, 14, 4, "Printing.. ");
    screen.present(); // the bar stands while the printer takes the lines
    print_lines(printer, lines, 1, lines.line_count);
    screen.close_window();
    end_page(printer);
}

} // namespace octavo
