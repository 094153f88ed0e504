// Showing a chapter: decoded into the LineTable, then viewed, or its program run.
#include "run/show_chapter.h"

#include <string>

#include "format/markup.h"
#include "run/find_in_book.h"

namespace octavo {

ViewerExit show_chapter(Reader& r, ChapterSteps steps)
{
    LineTable& table = r.line_table;
    // The viewer decodes the rest once the first screen is out.
    start_chapter_decoding(r.book, r.heap, table, text_rows);

    const std::string_view first = table.line_count > 0 ? table.line(1) : std::string_view{};
    if (runs_program(first)) {
        const std::string command = chapter_command(first);
        finish_chapter_decoding(r.book);
        table.block.reset();
        table.line_count = 0;
        run_program(r.screen, r.heap, r.swap_hooks, command);
        if (r.font.font_loaded)
            apply_font(r.font, r.heap, r.platform);
        return ViewerExit::quit;
    }
    ViewerContext v = r.viewer_context();
    v.find_in_book = [&r] {
        find_in_book(r, r.book.current_chapter);
        return false;
    };
    v.steps = steps;
    const ViewerExit exit = view_chapter(v);
    finish_chapter_decoding(r.book);
    table.block.reset();
    table.line_count = 0;
    return exit;
}

} // namespace octavo
