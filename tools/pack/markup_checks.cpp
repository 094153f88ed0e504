// The reader's markup rules, seen from the author's side: the same rules as the viewer's
// line drawing, which takes the first 80 characters of a line and reads its markup there.
#include "pack/markup_checks.h"

#include <algorithm>

#include "base/text.h"
#include "format/decoder.h"
#include "format/markup.h"
#include "format/plain_text.h"

namespace octavo::pack {

namespace {

std::vector<size_t> bars_in(std::string_view text)
{
    std::vector<size_t> bars;
    for (size_t at = text.find(word_mark); at != std::string_view::npos; at = text.find(word_mark, at + 1))
        bars.push_back(at);
    return bars;
}

// "~|word|": a tilde written just before a link, which turns the line literal instead.
bool swallows_a_link(std::string_view shown, size_t marker)
{
    const size_t open = marker + 1;
    const size_t close = shown.find(word_mark, open + 1);
    if (close == std::string_view::npos || !bars_enclose_a_word(open, close))
        return false;
    const auto word = shown.substr(open + 1, close - open - 1);
    return !word.empty() && word.front() != ' ' && word.back() != ' ';
}

struct MarkupWarning {
    size_t index;           // where in the line, from 0
    std::string message;    // what the reader shows, and how to write it otherwise
};

// The warnings for one line of a text chapter, in the order of their places.
std::vector<MarkupWarning> markup_warnings(std::string_view line)
{
    std::vector<MarkupWarning> out;
    if (line.size() > max_line_length)
        return out; // refused: what the screen would make of its first 80 is no longer the author's line
    const auto shown = line.substr(0, std::min(line.size(), shown_columns));
    const bool literal = is_literal_line(line);
    if (literal) {
        if (const size_t marker = shown.find(literal_mark); swallows_a_link(shown, marker))
            out.push_back({marker, "\"~|\" makes the whole line literal: the \"~\" is not shown, and the word "
                                   "after it keeps its bars and makes no link; write \"~ |word|\" to keep the "
                                   "link"});
    } else {
        const auto bars = bars_in(shown);
        if (bars.size() == 1)
            out.push_back({bars[0], "a lone bar makes no link and shows as a blank; enclose a word in two bars "
                                    "(|word|), or put \"~|\" in the line to show bars as they stand"});
        if (bars.size() >= 2 && !bars_enclose_a_word(bars[0], bars[1]))
            out.push_back({bars[0], "the bars are " + std::to_string(bars[1] - bars[0] - 1) +
                                        " characters apart (a word has at most " + std::to_string(max_word_length) +
                                        "): no link is made, and this bar shows as a blank"});
        else if (bars.size() >= 4)
            out.push_back({bars[2], "only the first two bars of a line make a link: this second |word| is "
                                    "shown with its bars; give it a line of its own"});
        const auto quotes = std::count(shown.begin(), shown.end(), emphasis_mark);
        if (quotes % 2 == 1)
            out.push_back({shown.find_last_of(emphasis_mark), "this back-quote switches emphasis on to the end "
                                                              "of the line; close it with another back-quote"});
    }
    const std::string screen = std::to_string(shown_columns);
    if (!literal && is_printed_literal(line))
        out.push_back({line.find(literal_mark), "the screen reads a line's first " + screen + " characters, which do "
                                                "not hold this \"~|\" whole: the screen (and a web or EPUB export) "
                                                "shows the line marked up, while printing, a text export and --text "
                                                "show it as it stands; put the \"~|\" before column " + screen +
                                                    ", or leave it out"});
    if (line.size() > shown_columns)
        out.push_back({shown_columns, "the screen shows the first " + screen + " characters of a line, markup "
                                      "included: this one and any after it are cut off (the bars of a link show "
                                      "as blanks and take their columns)"});
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.index < b.index; });
    return out;
}

// A program chapter's first line whose command passes what the reader runs.
std::optional<std::string> command_line_warning(std::string_view first_line)
{
    if (first_line.size() <= 2 + max_chapter_command)
        return std::nullopt;
    return "the command line is " + std::to_string(first_line.size() - 2) + " characters long: the reader runs "
           "its first " + std::to_string(max_chapter_command) + " and no more";
}

// A program chapter that holds more than its command line and blank lines: the reader runs
// the command and never shows the rest. A chapter whose first line is a heading marked
// "# Introduction" is one.
std::optional<std::string> hidden_lines_warning(const std::vector<std::string>& lines)
{
    const auto command = chapter_program(lines);
    if (!command)
        return std::nullopt;
    const auto hidden = std::count_if(lines.begin() + 1, lines.end(), [](const std::string& line) {
        return line.find_first_not_of(' ') != std::string::npos;
    });
    if (hidden == 0)
        return std::nullopt;
    return "the chapter runs the program \"" + utf8_from_cp437(*command) +
           "\" (its first line starts with \"#\"): " +
           (hidden == 1 ? std::string("its other line is") : "its other " + std::to_string(hidden) + " lines are") +
           " never shown; begin the first line otherwise to show the text";
}

} // namespace

std::optional<CommandEnd> command_end_warning(std::string_view command)
{
    const size_t at = command_line_end(command);
    if (at == std::string_view::npos)
        return std::nullopt;
    const std::string glyph = utf8_from_cp437(command.substr(at, 1));
    return CommandEnd{at, "the command holds " + glyph + " (code " + std::to_string(static_cast<int>(command[at])) +
                              "), a line end: the reader runs only \"" + utf8_from_cp437(command.substr(0, at)) +
                              "\" before it"};
}

void check_chapter_lines(const std::vector<std::string>& lines, const ChapterLinePlace& place, Problems& problems)
{
    if (!lines.empty() && runs_program(lines.front())) {
        if (const auto end = command_end_warning(chapter_command(lines.front())))
            problems.warn(place(1, 2 + end->index), end->message); // past "# "
        if (const auto warning = command_line_warning(lines.front()))
            problems.warn(place(1, 2 + max_chapter_command), *warning); // the command's first character not run
        if (const auto warning = hidden_lines_warning(lines))
            problems.warn(place(1, std::nullopt), *warning);
        return; // its lines are never shown: their markup does not matter
    }
    for (size_t n = 0; n < lines.size(); ++n)
        for (const auto& w : markup_warnings(lines[n]))
            problems.warn(place(n + 1, w.index), w.message);
}

} // namespace octavo::pack
