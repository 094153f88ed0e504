// A reader with a chapter's lines in its LineTable, as the viewer has them when it prints.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "support/reader_fixture.h"

namespace octavo::testing {

inline pack::BookSource one_chapter_book()
{
    pack::BookSource b;
    b.chapters.push_back(chapter("Only", {"text"}));
    return b;
}

// The run's book open as the reader reads it, with two more names: "link", a symbolic link
// to it, and "hard", a hard link. Returns the book's bytes, which printing must leave alone.
inline std::vector<uint8_t> open_book_of_three_names(HeadlessRun& run)
{
    std::filesystem::create_symlink("BOOK", run.dir.file("link"));
    std::filesystem::create_hard_link(run.book_path, run.dir.file("hard"));
    run.r().book.file = BinaryFile::open_for_reading(run.book_path);
    return read_file(run.book_path);
}

// The lines as the decoder would leave them, with printing allowed or not.
inline void show_lines(Reader& r, const std::vector<std::string>& lines, bool print_enabled = true)
{
    r.line_table.block = HeapBlock(r.heap, line_table_size);
    for (size_t i = 0; i < lines.size(); ++i)
        r.line_table.area().store(static_cast<int>(i) + 1, lines[i]);
    r.line_table.line_count = static_cast<int>(lines.size());
    r.book.settings.print_enabled = print_enabled;
    r.book.settings.status_fg = 0;
    r.book.settings.status_bg = 3;
}

// Numbered lines with a hypertext word and emphasis, the markup that printing takes out.
inline std::vector<std::string> marked_lines(int n) { return numbered_lines(n, "line |", "| `of` ten"); }

inline std::string text_of(const std::vector<uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// Video memory row `row` as characters.
inline std::string row_of(const VideoMemory& video, int row)
{
    std::string s;
    for (int col = 1; col <= screen_cols; ++col)
        s.push_back(static_cast<char>(video.at(col, row).ch));
    return s;
}

} // namespace octavo::testing
