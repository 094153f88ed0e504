// Print to disk: the chapter's printable lines written to a file the reader names.
#include "printing/print_to_disk.h"

#include <array>

#include "format/plain_text.h"
#include "platform/files.h"
#include "platform/process.h"
#include "printing/printer.h"
#include "screen/message_bar.h"

namespace octavo {

namespace {

constexpr int name_length = 16;

std::string ask_file_name(const ChapterSettings& s, Screen& screen)
{
    constexpr int bar_row = 20;
    // A long name echoes past the bar's end; the row comes back whole, as the bar found it.
    std::array<Cell, screen_cols> row_before;
    for (int col = 1; col <= screen_cols; ++col)
        row_before[col - 1] = screen.video().at(col, bar_row);
    screen.open_window(1, bar_row, 25, bar_row, s.status_fg, s.status_bg, 0);
    screen.write_at(1, bar_row, s.status_fg, s.status_bg, "Filename : ");
    screen.move_cursor(11, bar_row);
    set_colours(screen, s.status_fg, s.status_bg);
    std::string name = screen.read_line(name_length);
    screen.close_window();
    for (int col = 1; col <= screen_cols; ++col)
        screen.video().at(col, bar_row) = row_before[col - 1];
    return name;
}

} // namespace

bool has_wild_cards(Screen& screen, const std::string& name)
{
    if (name.find_first_of("*?") == std::string::npos)
        return false;
    message_bar(screen, "Wild cards are not supported.");
    return true;
}

bool valid_file_name(Screen& screen, const std::string& name, const std::string& path)
{
    if (has_wild_cards(screen, name))
        return false;
    // An existing name is taken as it is: the check must not touch the file.
    if (path_exists(path))
        return true;
    if (can_create_file(path))
        return true;
    message_bar(screen, "Illegal file name " + name);
    return false;
}

void print_to_disk(const LineTable& lines, const ChapterSettings& settings, Screen& screen, TextForm form,
                   const BinaryFile* book_file)
{
    if (!settings.print_enabled)
        return;
    const std::string name = ask_file_name(settings, screen);
    // Linux names are UTF-8 like the file's text: "caf\x82" typed is the file café.
    const std::string path = form == TextForm::person ? utf8_from_cp437(name) : name;
    if (name.empty() || !valid_file_name(screen, name, path))
        return;
    // Opening it for writing would empty the book under the reader.
    if (book_file && book_file->is_named_by(path)) {
        message_bar(screen, "That file is the book itself.");
        return;
    }
    // Linux refuses to write a program while it runs: a disk error would end the run.
    if (names_this_program(path)) {
        message_bar(screen, "That file is the reader itself.");
        return;
    }
    // Failures from here on (a directory or a FIFO, a read-only file, a full disk) end the run.
    BinaryFile file = BinaryFile::create_named(path);
    for (int i = 1; i <= lines.line_count; ++i)
        file.write_all(printed_line(lines.line(i), form));
    file.close();
}

} // namespace octavo
