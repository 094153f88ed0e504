// Showing one definition: decoding, the framed window, or its program lines.
#include "viewer/definition_window.h"

#include <algorithm>

#include "screen/message_bar.h"

namespace octavo {

namespace {

// Shows one definition of the index, either as text in a framed window or by running the programs
// it names. show_definition decodes the entry into a line area on the heap and passes it to
// present_definition, which picks one of the two ways. The line area is only a view, so its heap
// block has to live until the presentation returns.
constexpr int programs_slot = 12;
constexpr int window_frame_style = 2;
constexpr std::string_view too_long = "That definition is too long to show.";

} // namespace

bool show_definition(const DefinitionDisplay& d, const DefinitionIndex& index, int entry)
{
    const DefinitionEntry e = index.entry(entry);
    // Checked before decoding, because decode_definition takes coded_size bytes of a fixed buffer.
    // The false result also ends the H command in its caller.
    if (e.coded_size > max_definition_coded_size) {
        message_bar(d.screen, too_long);
        return false;
    }
    HeapBlock line_area(d.heap, definition_area_size);
    const LineArea lines(line_area.bytes());
    decode_definition(d.block, index, e, d.heap, lines);
    // The area holds 19 lines and the screen 80 columns: larger values show what fits.
    present_definition(d, lines, std::min<int>(e.definition_lines, max_definition_lines),
                       std::min<int>(e.definition_width, max_definition_width), index.header.window_fg,
                       index.header.window_bg);
    return true;
}

void present_definition(const DefinitionDisplay& d, LineArea lines, int count, int width, int fg, int bg)
{
    bool has_programs = false;
    for (int i = 1; i <= count; ++i)
        has_programs = has_programs || is_program_line(lines.line(i));
    if (!has_programs) {
        definition_window(d.screen, lines, count, width, fg, bg);
        return;
    }
    // Programs draw over the screen, so it is kept in a slot, restored after the last program, and
    // the slot then released.
    d.screen.save_screen(programs_slot);
    for (int i = 1; i <= count; ++i) {
        // A copy: the program may run with the heap swapped out.
        const std::string line(lines.line(i));
        if (is_program_line(line))
            run_definition_program(d, line);
    }
    d.screen.restore_screen(programs_slot);
    d.screen.dispose_screen(programs_slot);
}

void definition_window(Screen& screen, LineArea lines, int count, int width, int fg, int bg)
{
    // h becomes the number of the last line that is not a single blank, so trailing blanks add no
    // height while blanks in between keep their rows.
    int h = 0;
    for (int i = 1; i <= count; ++i)
        if (lines.line(i) != " ")
            h = i;
    // Width 40 gives columns 17 to 60; with h = 5 the frame takes rows 9 to 15 and the text rows
    // 10 to 14. The limits 1 and 80 hold a wide definition on the screen.
    const int x1 = std::max(1, (80 - width) / 2 - 3);
    const int x2 = std::min(80, x1 + width + 3);
    const int y1 = (24 - h) / 2;
    const int y2 = y1 + h + 1;
    screen.open_window(x1, y1, x2, y2, fg, bg, window_frame_style);
    for (int i = 1; i <= h; ++i)
        screen.write_at(x1 + 2, y1 + i, fg, bg, lines.line(i)); // whole, not cut to the window
    wait_key(screen);
    screen.close_window();
}

std::string definition_command(std::string_view line)
{
    // A line of three characters or fewer gives an empty command; "xyzEDIT A,B,C" gives "EDIT A
    // B,C".
    std::string text(line.size() > 3 ? line.substr(3) : std::string_view{});
    const auto comma = text.find(',');
    if (comma != std::string::npos)
        text[comma] = ' ';
    return text;
}

void run_definition_program(const DefinitionDisplay& d, std::string_view line)
{
    run_program(d.screen, d.heap, d.swap_hooks, definition_command(line));
    d.screen.hide_cursor();
}

} // namespace octavo
