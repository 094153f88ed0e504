// The benchmark reader: a decoded chapter in its LineTable and the text colours of a book.
#include "screen_frames.h"

#include "pack/text_coding.h"
#include "sample_text.h"
#include "viewer/draw_line.h"
#include "viewer/status_line.h"

namespace octavo::bench {

ViewerBench::ViewerBench()
{
    reader = std::make_unique<Reader>(platform, ProgramArguments{"BOOK", std::nullopt, "BOOK"});
    // Width 72 leaves room for the marks added below: they make a line five characters longer, 77
    // at most.
    auto lines = sample_lines(50000, max_chapter_lines, 72);
    for (size_t i = 0; i < lines.size(); i += 5) // some emphasis and a link now and then
        if (lines[i].size() > 40)
            lines[i] = "`" + lines[i].substr(0, 20) + "` |" + lines[i].substr(20, 10) + "|" + lines[i].substr(30);
    Reader& r = *reader;
    r.book.settings.text_fg = 7;
    r.book.settings.text_bg = 1;
    r.book.settings.emphasis_fg = 14;
    r.book.settings.link_fg = 15;
    r.book.settings.link_bg = 4;
    r.book.settings.status_fg = 0;
    r.book.settings.status_bg = 3;
    state.render = RenderState{r.book.settings.text_fg, false};
    r.line_table.block = HeapBlock(r.heap, line_table_size);
    // Chosen after the marks are in, so the table fits the text that is really encoded. Encoding
    // and decoding must use the same table.
    const CodeTable table = pack::choose_code_table(lines);
    r.line_table.line_count = decode_lines(r.line_table.area(), pack::encode_text(lines, table), table);
}

// Callers choose top so that top + 23 is still a line of the chapter.
void ViewerBench::draw(int top)
{
    state.top_line = static_cast<int16_t>(top);
    state.bottom_line = static_cast<int16_t>(top + 23);
    // The words on screen are counted anew for each draw; otherwise those of the previous screen
    // would still be included.
    state.screen_word_count = 0;
    for (int n = top; n <= top + 23; ++n)
        draw_line(reader->screen, reader->line_table, reader->book.settings, state, n);
    write_status_line(reader->screen, reader->book.settings, reader->line_table.line_count, state);
}

} // namespace octavo::bench
