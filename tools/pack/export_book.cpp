// The parts of a bound book that every export form reads.
#include "pack/export_book.h"

#include <algorithm>
#include <array>

#include "base/text.h"
#include "format/plain_text.h"

namespace octavo::pack {

// Prepares what the export forms share: titles, runs of a shown line, links to definitions and the
// definitions' markup. Words are looked up and lines are cut while the text is still CP437, one
// byte to a character; the pieces become UTF-8 only afterwards, and are escaped last where they go
// into markup. Links and markup both number the definitions from 1 in book order, so entry 5 of a
// lookup is the element "definition-5".
std::string pc_colour(uint8_t n)
{
    static constexpr std::array<const char*, 16> palette = {
        "#000000", "#0000AA", "#00AA00", "#00AAAA", "#AA0000", "#AA00AA", "#AA5500", "#AAAAAA",
        "#555555", "#5555FF", "#55FF55", "#55FFFF", "#FF5555", "#FF55FF", "#FFFF55", "#FFFFFF",
    };
    return palette[n & 0x0F];
}

std::vector<std::string> title_lines(const BoundBook& book)
{
    std::vector<std::string> lines;
    // A book without chapters passes an empty title, since front() must not be called on an empty
    // vector.
    for (const std::string& line : book_title_lines(book.header, book.records.size(),
                                                    book.records.empty() ? std::string() : book.records.front().title))
        lines.push_back(utf8_from_cp437(line));
    return lines;
}

std::string one_line_title(const BoundBook& book)
{
    std::string title;
    for (const std::string& line : title_lines(book)) {
        // Blank lines are skipped and the others trimmed and joined by one space, so a centred "
        // The Book  " over "  Part 2" gives "The Book Part 2".
        const auto first = line.find_first_not_of(' ');
        if (first == std::string::npos)
            continue;
        if (!title.empty())
            title += ' ';
        title += line.substr(first, line.find_last_not_of(' ') - first + 1);
    }
    return title.empty() ? "Untitled book" : title;
}

std::string named_title(const BoundBook& book, size_t i)
{
    const std::string title = utf8_from_cp437(book.records[i].title);
    return title.find_first_not_of(' ') == std::string::npos ? "Chapter " + std::to_string(i + 1) : title;
}

std::string program_command(const std::vector<std::string>& lines)
{
    const auto command = chapter_program(lines);
    if (!command)
        return {};
    // An empty result already means a text chapter, so a program chapter with an empty command
    // gives a single space.
    return command->empty() ? " " : *command;
}

DefinitionLinks::DefinitionLinks(const BoundBook& book)
{
    const size_t read = std::min<size_t>(book.definition_entries.size(), max_definitions);
    // Assignment replaces an earlier entry of the same word: held at 3 and 8, it ends as 8.
    for (size_t k = 0; k < read; ++k)
        by_word_[upper_case(book.definition_entries[k].word)] = static_cast<int>(k + 1);
}

int DefinitionLinks::entry_of(std::string_view word) const
{
    const auto it = by_word_.find(upper_case(word));
    // Entries count from 1, which leaves 0 free for a word that is not found.
    return it == by_word_.end() ? 0 : it->second;
}

std::vector<ShownRun> shown_runs(std::string_view line)
{
    ShownLine shown = show_line(line);
    std::vector<ShownRun> runs;
    // The word's run: its blank before, the word, its blank after, in the link colours as
    // on the screen when the blanks end the line or the word is empty.
    const size_t word_first = shown.has_word ? shown.word_start - 1 : std::string::npos;
    const size_t word_end = shown.has_word ? shown.word_start + shown.word_length + 1 : 0;
    // A five-letter word that starts at column 10 has its run from 9 up to 16; a text of 15
    // characters therefore gains one blank.
    if (shown.text.size() < word_end) {
        shown.text.resize(word_end, ' ');
        shown.emphasised.resize(word_end, false);
    }
    size_t i = 0;
    while (i < shown.text.size()) {
        ShownRun run;
        size_t end = i;
        if (i == word_first) {
            run.kind = ShownRun::Kind::word;
            run.word = shown.word;
            end = word_end;
        } else {
            run.kind = shown.emphasised[i] ? ShownRun::Kind::emphasis : ShownRun::Kind::plain;
            // Stops at the word's run even when the look does not change, or the run would be
            // passed over and its link lost. The first round always advances, as i is not the
            // word's start here, so the outer loop ends.
            while (end < shown.text.size() && end != word_first && shown.emphasised[end] == shown.emphasised[i])
                ++end;
        }
        run.text = utf8_from_cp437(shown.text.substr(i, end - i));
        runs.push_back(std::move(run));
        i = end;
    }
    return runs;
}

std::string escaped(std::string_view utf8)
{
    std::string out;
    // Reads the input once, so an ampersand just written is not escaped again; the bytes of longer
    // UTF-8 characters match no case and pass unchanged.
    for (const char c : utf8) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string html_definitions(const BoundBook& book, std::string_view element, std::string_view attributes)
{
    const uint8_t fg = book.definitions_header ? book.definitions_header->window_fg : 15;
    const uint8_t bg = book.definitions_header ? book.definitions_header->window_bg : 1;
    std::string out;
    for (size_t k = 0; k < book.definition_entries.size(); ++k) {
        // The attributes go in as they stand, right after the class, so a text that is not empty
        // must begin with a space.
        out += "<" + std::string(element) + " class=\"definition\"" + std::string(attributes) + " id=\"definition-" +
               std::to_string(k + 1) + "\">\n<h3>" + escaped(utf8_from_cp437(book.definition_entries[k].word)) +
               "</h3>\n<pre class=\"screen " + fg_bg(fg, bg) + "\">";
        // Indexed by the entry's number, so there must be a list of lines for each entry, if only
        // an empty one.
        for (const std::string& line : book.definition_lines[k]) {
            if (is_program_line(line))
                out += "<span class=\"program\">" + escaped(utf8_from_cp437(line)) + "</span>\n";
            else
                out += escaped(utf8_from_cp437(line)) + "\n";
        }
        out += "</pre>\n</" + std::string(element) + ">\n";
    }
    return out;
}

} // namespace octavo::pack
