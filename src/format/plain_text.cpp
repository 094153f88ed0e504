// The plain-text form of lines, chapters and books.
#include "format/plain_text.h"

#include "format/cp437.h"
#include "format/markup.h"

namespace octavo {

namespace {

// Builds a book's text from the bottom up: plain_book joins the title, the chapters and the
// definitions, and each of these converts its PC characters to UTF-8 just as it appends them.
// Markup is taken out first, while one byte is still one character. Underlining comes after the
// conversion, because the rule is measured on the UTF-8 text. Nothing is kept between calls.
std::string heading(const std::string& utf8, char rule)
{
    size_t columns = 0;
    // Bytes of the form 10xxxxxx continue a character and take no column: "Café" is five bytes in
    // UTF-8 but gets a rule of four.
    for (const unsigned char c : utf8)
        columns += (c & 0xC0) != 0x80;
    return utf8 + "\n" + std::string(columns, rule) + "\n\n";
}

bool blank(std::string_view line) { return line.find_first_not_of(' ') == std::string_view::npos; }

} // namespace

bool is_printed_literal(std::string_view line) { return line.find(literal_mark) != std::string_view::npos; }

std::string plain_line(std::string_view line)
{
    std::string out(line);
    // "~|" stands for a printed bar: only that tilde goes, every other character stays.
    if (is_printed_literal(out)) {
        // Only the first mark is undone: "a~|b~|c" comes out as "a|b~|c".
        out.erase(out.find(literal_mark), 1);
        return out;
    }
    std::erase(out, word_mark);
    std::erase(out, emphasis_mark);
    return out;
}

std::string utf8_from_cp437(std::string_view cp437)
{
    std::string out;
    out.reserve(cp437.size());
    for (const char ch : cp437)
        out += utf8_encode(cp437_to_unicode(static_cast<uint8_t>(ch)));
    return out;
}

std::optional<std::string> chapter_program(const std::vector<std::string>& lines)
{
    // The empty test must come first, since front() needs a line to exist.
    if (lines.empty() || !runs_program(lines.front()))
        return std::nullopt;
    return chapter_command(lines.front());
}

std::vector<std::string> book_title_lines(const BookHeader& header, size_t chapter_count,
                                          std::string_view first_chapter_title)
{
    std::vector<std::string> lines;
    // With exactly one chapter the header's lines are passed over, so the list stays empty and the
    // chapter's title fills it below.
    if (chapter_count != 1)
        lines.assign(header.title_lines.begin(), header.title_lines.end());
    // Only blank lines at the end go; one between two title lines stays. A header of nothing but
    // spaces ends up empty.
    while (!lines.empty() && blank(lines.back()))
        lines.pop_back();
    // Without chapters there is no title to fall back on, and the result may be empty.
    if (lines.empty() && chapter_count > 0)
        lines.emplace_back(first_chapter_title);
    return lines;
}

std::string plain_title(const std::vector<std::string>& title_lines)
{
    std::string out;
    for (const std::string& line : title_lines)
        out += utf8_from_cp437(line) + "\n";
    return out + "\n";
}

std::string plain_chapter(const PlainChapter& chapter)
{
    std::string out = heading(utf8_from_cp437(chapter.title), '=');
    // A program chapter ends here, so its remaining lines are not printed.
    if (const auto command = chapter_program(chapter.lines))
        return out + "This chapter runs a program: " + utf8_from_cp437(*command) + "\n\n";
    for (const std::string& line : chapter.lines)
        out += utf8_from_cp437(plain_line(line)) + "\n";
    return out + "\n";
}

std::string plain_definitions(const std::vector<PlainDefinition>& definitions)
{
    if (definitions.empty())
        return {};
    std::string out = heading("Definitions", '=');
    for (const PlainDefinition& d : definitions) {
        out += heading(utf8_from_cp437(d.word), '-');
        for (const std::string& line : d.lines)
            out += utf8_from_cp437(line) + "\n";
        out += "\n";
    }
    return out;
}

std::string plain_book(const PlainBook& book)
{
    std::string out = plain_title(book.title_lines);
    for (const PlainChapter& chapter : book.chapters)
        out += plain_chapter(chapter);
    return out + plain_definitions(book.definitions);
}

} // namespace octavo
