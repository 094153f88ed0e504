// Showing a chapter: decoded into the LineTable, then viewed, or its program run.
#include "startup/chapter.h"

#include <string>

#include "launcher/launcher.h"
#include "startup/font.h"
#include "startup/reader.h"
#include "viewer/viewer.h"

namespace octavo {

// Decodes the coded text into a fresh line table, frees the coded block, then lets the first line
// choose: a leading '#' runs a program, anything else opens the viewer. The coded text must be
// loaded beforehand, and both paths leave the table empty.
void show_chapter(Reader& r)
{
    LineTable& table = r.line_table;
    table.block = HeapBlock(r.heap, line_table_size);
    table.line_count = decode_lines(table.area(), r.book.coded_text.bytes().first(r.book.coded_length),
                                    r.book.current_record.code_table);
    r.book.coded_text.reset();

    const std::string_view first = table.line_count > 0 ? table.line(1) : std::string_view{};
    if (!first.empty() && first[0] == '#') {
        // Drops the '#' and the character after it: "# EDIT" gives "EDIT".
        std::string command = first.size() >= 3 ? std::string(first.substr(2)) : std::string();
        if (command.size() > 70)
            command.resize(70);
        table.block.reset();
        table.line_count = 0;
        run_program(r, command);
        if (r.font.font_loaded)
            apply_font(r);
        return;
    }
    view_chapter(r);
    table.block.reset();
    table.line_count = 0;
}

} // namespace octavo
