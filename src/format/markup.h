// The markup of chapter lines and what a line shows on the screen once it is drawn.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace octavo {

// Markup characters of chapter lines.
constexpr char emphasis_mark = '`';
constexpr char word_mark = '|';
constexpr std::string_view literal_mark = "~|";

// A chapter whose first line starts with "#" runs a program instead of being shown; its
// command line is that line from its third character, its first 70 characters at most.
constexpr size_t max_chapter_command = 70;
inline bool runs_program(std::string_view first_line) { return !first_line.empty() && first_line[0] == '#'; }
inline std::string chapter_command(std::string_view first_line)
{
    return std::string(first_line.size() >= 3 ? first_line.substr(2, max_chapter_command) : std::string_view{});
}
// A definition line whose second character is "#" runs a program.
inline bool is_program_line(std::string_view line) { return line.size() >= 2 && line[1] == '#'; }

// The longest hypertext word: its two bars stand at most this far apart, plus one.
constexpr int max_word_length = 30;
// Whether a line's first two bars, at `first` and `second`, make its hypertext word: bars
// further apart make no link.
constexpr bool bars_enclose_a_word(size_t first, size_t second)
{
    return second - first <= static_cast<size_t>(max_word_length) + 1;
}

// The columns a chapter line takes on the screen.
constexpr size_t shown_columns = 80;

// The rules of a chapter line on the screen. The viewer draws by them, and show_cells
// below gives their outcome to the search and the export. The two tests every line meets
// are inline: the viewer draws every line of the screen at every key.

// Where the first "~|" stands among the line's first 80 characters, which makes the line
// literal: the screen shows it as it stands. npos for a line whose markup is acted on.
inline size_t literal_marker(std::string_view line) { return line.substr(0, shown_columns).find(literal_mark); }
inline bool is_literal_line(std::string_view line) { return literal_marker(line) != std::string_view::npos; }
// A literal line's 80 columns: its characters without the tilde of that "~|", padded with
// blanks, and one blank put in before its last blank to make up the column.
void literal_columns(std::string_view line, size_t marker, std::span<char, shown_columns> columns);

// The bars among a line's first 80 characters. The first is shown as a blank in any case;
// with the next one, at most max_word_length characters on, it encloses the hypertext word.
struct WordBars {
    size_t first = std::string_view::npos;   // npos: no bar
    size_t second = std::string_view::npos;  // npos: a lone bar, or the next one too far
    bool enclose_word() const { return second != std::string_view::npos; }
};
inline WordBars word_bars(std::string_view line)
{
    const std::string_view t = line.substr(0, shown_columns);
    WordBars bars;
    bars.first = t.find(word_mark);
    if (bars.first == std::string_view::npos)
        return bars;
    const size_t next = t.find(word_mark, bars.first + 1);
    if (next != std::string_view::npos && bars_enclose_a_word(bars.first, next))
        bars.second = next;
    return bars;
}

// A chapter line as the viewer draws it: cut to 80 columns, back-quotes taking none, the
// bars of its hypertext word as blanks, a literal line as literal_columns gives it.
// Trailing blanks dropped; the word keeps all its columns, which the viewer draws in the
// link colours even where they are blanks at the line's end or hold no letter ("||").
// Filled in place, without allocating: the book-wide search runs it over every line.
struct ShownCells {
    std::array<char, shown_columns> chars{};
    std::array<bool, shown_columns> emphasised{};
    size_t length = 0;
    bool has_word = false;          // a hypertext word, an empty one too
    size_t word_start = 0;          // the word's first character (after its blank)
    size_t word_length = 0;
    bool literal = false;
};
void show_cells(std::string_view line, ShownCells& cells);

// The same as strings, with the word as the definitions look it up (back-quotes kept).
struct ShownLine {
    std::string text;
    std::vector<bool> emphasised;
    bool has_word = false;
    size_t word_start = 0;
    size_t word_length = 0;
    std::string word;
    bool literal = false;
};
ShownLine show_line(std::string_view line);
// The line's hypertext word as the definitions look it up: what stands between its first
// two bars in the first 80 columns, unless the line is literal. It may be empty ("||").
std::optional<std::string> hypertext_word(std::string_view line);
std::string shown_line(std::string_view line);

} // namespace octavo
