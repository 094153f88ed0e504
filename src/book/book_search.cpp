// The book-wide search: every text chapter decoded in turn into buffers of its own.
#include "book/book_search.h"

#include <algorithm>
#include <cstring>

#include "base/text.h"

namespace octavo {

namespace {

// chapter, line (2 bytes, little-endian), column, length, then the shown line: its length
// and up to 80 characters.
constexpr size_t shown_at = 5;
// With 80 shown columns a record takes 5 + 1 + 80 = 86 bytes, so hit 2 starts at byte 172. The
// add, at and shown_text methods must agree on this layout.
constexpr size_t hit_size = shown_at + 1 + shown_columns;

// A chapter that runs a program has no text to search; the search never runs it either.
bool is_program_chapter(LineArea lines, int line_count)
{
    return line_count > 0 && runs_program(lines.line(1));
}

} // namespace

BookHits::BookHits(Heap& heap, size_t capacity) : block_(heap, capacity * hit_size), capacity_(capacity) {}

BookHit BookHits::at(size_t i) const
{
    const uint8_t* p = block_.data() + i * hit_size;
    return {p[0], static_cast<int16_t>(p[1] | (p[2] << 8)), p[3], p[4]};
}

std::string_view BookHits::shown_text(size_t i) const
{
    const uint8_t* p = block_.data() + i * hit_size + shown_at;
    // The view points into the block, so it must not be used after reset().
    return {reinterpret_cast<const char*>(p + 1), std::min<size_t>(p[0], shown_columns)};
}

bool BookHits::add(const BookHit& hit, std::string_view shown_text)
{
    // The block never grows. After reset() both counts are 0, so a further hit is refused here
    // before the block is touched.
    if (count_ == capacity_) {
        overflowed_ = true;
        return false;
    }
    uint8_t* p = block_.data() + count_ * hit_size;
    const auto line = static_cast<uint16_t>(hit.line);
    p[0] = hit.chapter;
    p[1] = static_cast<uint8_t>(line & 0xFF);
    p[2] = static_cast<uint8_t>(line >> 8);
    p[3] = hit.column;
    p[4] = hit.length;
    // A longer line is cut, or the copy would run into the next record.
    const size_t length = std::min(shown_text.size(), shown_columns);
    p[shown_at] = static_cast<uint8_t>(length);
    std::copy_n(shown_text.begin(), length, p + shown_at + 1);
    ++count_;
    return true;
}

size_t find_in_cells(const ShownCells& cells, std::string_view wanted)
{
    const size_t n = wanted.size();
    // An empty text is refused before wanted[0] is read. Only the cells are upper-cased below, so
    // a lower-case letter in wanted would never match.
    if (n == 0 || n > cells.length)
        return std::string_view::npos;
    const char first = wanted[0];
    for (size_t at = 0; at + n <= cells.length; ++at) {
        if (upper_char(cells.chars[at]) != first)
            continue;
        size_t k = 1;
        while (k < n && upper_char(cells.chars[at + k]) == wanted[k])
            ++k;
        if (k == n)
            return at;
    }
    return std::string_view::npos;
}

bool find_in_chapter_lines(LineArea lines, int line_count, int chapter, std::string_view wanted, BookHits& hits)
{
    // True means only that no hit was refused. False would end the caller's walk through the book.
    if (wanted.empty() || wanted.size() > shown_columns)
        return true;
    // A cheap test first: a line without the text's first non-blank character, in either
    // case, cannot show the text (markup only ever takes characters away or adds blanks).
    const auto key = std::find_if(wanted.begin(), wanted.end(), [](char ch) { return ch != ' '; });
    // For "  AB" the key is A, looked for as A or a. A text of blanks alone has no key, so each
    // non-empty line is laid out and compared.
    const bool has_key = key != wanted.end();
    const char key_upper = has_key ? *key : ' ';
    const char key_lower = key_upper >= 'A' && key_upper <= 'Z' ? static_cast<char>(key_upper - 'A' + 'a') : key_upper;
    ShownCells cells;
    for (int i = 1; i <= line_count; ++i) {
        const std::string_view line = lines.line(i);
        if (line.empty())
            continue;
        if (has_key && std::memchr(line.data(), key_upper, line.size()) == nullptr &&
            std::memchr(line.data(), key_lower, line.size()) == nullptr)
            continue;
        show_cells(line, cells);
        const size_t at = find_in_cells(cells, wanted);
        if (at == std::string_view::npos)
            continue;
        // Only the first match of a line is recorded, moved from a 0-based to a 1-based column.
        if (!hits.add({static_cast<uint8_t>(chapter), static_cast<int16_t>(i), static_cast<uint8_t>(at + 1),
                       static_cast<uint8_t>(wanted.size())},
                      std::string_view(cells.chars.data(), cells.length)))
            return false;
    }
    return true;
}

void find_in_book_text(Book& book, Heap& heap, std::string_view wanted, BookHits& hits)
{
    const std::string wanted_upper = upper_case(wanted);
    HeapBlock coded(heap, max_text_length);
    HeapBlock table(heap, line_table_size);
    // This is a view of the table block, which each chapter's decoding reuses.
    const LineArea lines(table.bytes());
    for (int n = 1; n <= book.chapter_count(); ++n) {
        const ChapterRecord record = book.record_of_chapter(n);
        book.file.seek(record.text_offset);
        // The 16-bit length can exceed the buffer: a record claiming 60000 bytes is read as 50000.
        const size_t wanted_bytes = std::min<size_t>(record.text_length, max_text_length);
        const size_t got = book.file.read_some(coded.bytes().first(wanted_bytes));
        // Only the bytes actually read are decoded, so a short read does not bring in the previous
        // chapter's text left in the buffer.
        const int line_count = decode_lines(lines, coded.bytes().first(got), record.code_table);
        if (is_program_chapter(lines, line_count))
            continue;
        // A list filled exactly does not stop the search; the next matching line does, and that
        // sets overflowed().
        if (!find_in_chapter_lines(lines, line_count, n, wanted_upper, hits))
            break;
    }
}

} // namespace octavo
