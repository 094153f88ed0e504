// A chapter line as the viewer draws it.
#include "format/markup.h"

#include <algorithm>
#include <iterator>

namespace octavo {

namespace {

// Turns a marked-up chapter line into at most 80 screen cells. show_cells does the work, sending
// literal lines through literal_columns and acting on bars and back-quotes in the others;
// show_line and shown_line copy its cells into strings. hypertext_word reads the raw line instead,
// so its word keeps the back-quotes that the cells lose.
void drop_trailing_blanks(ShownCells& c)
{
    while (c.length > 0 && c.chars[c.length - 1] == ' ')
        --c.length;
}

} // namespace

void literal_columns(std::string_view line, size_t marker, std::span<char, shown_columns> columns)
{
    const std::string_view t = line.substr(0, shown_columns);
    const auto tilde = t.begin() + static_cast<std::ptrdiff_t>(marker);
    // The line without its tilde, padded with blanks, in all but the last column...
    const auto last = columns.end() - 1;
    // Even a full 80 characters fit, as 79 remain without the tilde.
    std::fill(std::copy(tilde + 1, t.end(), std::copy(t.begin(), tilde, columns.begin())), last, ' ');
    // ...then the blank that makes up that column, put in before the last blank.
    const auto blank = std::find(std::make_reverse_iterator(last), columns.rend(), ' ');
    // With no blank to be found, the new one goes in column 1. Otherwise a line ending in "x yz"
    // ends in "x  yz".
    const auto at = blank == columns.rend() ? columns.begin() : std::prev(blank.base());
    std::copy_backward(at, last, columns.end());
    *at = ' ';
}

void show_cells(std::string_view line, ShownCells& c)
{
    c = ShownCells{};
    const std::string_view t = line.substr(0, shown_columns);
    if (const size_t marker = literal_marker(t); marker != std::string_view::npos) {
        literal_columns(t, marker, c.chars);
        c.length = shown_columns;
        c.literal = true;
        drop_trailing_blanks(c);
        return;
    }
    const WordBars bars = word_bars(t);
    const bool word = bars.enclose_word();
    const size_t first = bars.first, second = bars.second;
    bool on = false;
    for (size_t i = 0; i < t.size(); ++i) {
        const char ch = t[i];
        // Both word tests come before the back-quote test, since a word may begin with one, and in
        // this order, since in "||" both hold at the same character. Lengths count cells: "|a`b`|"
        // gives start 1 and length 2.
        if (word && i == first + 1)
            c.word_start = c.length;
        if (word && i == second)
            c.word_length = c.length - c.word_start;
        if (ch == emphasis_mark) {
            on = !on;
            continue;
        }
        c.chars[c.length] = (i == first || i == second) ? ' ' : ch;
        c.emphasised[c.length] = on;
        ++c.length;
    }
    c.has_word = word;
    // The word's place is left alone, so it can reach past length: "|a |" keeps 2 cells, but its
    // word covers cells 1 and 2.
    drop_trailing_blanks(c);
}

ShownLine show_line(std::string_view line)
{
    ShownCells c;
    show_cells(line, c);
    ShownLine s;
    s.text.assign(c.chars.data(), c.length);
    s.emphasised.assign(c.emphasised.begin(), c.emphasised.begin() + static_cast<std::ptrdiff_t>(c.length));
    s.has_word = c.has_word;
    s.word_start = c.word_start;
    s.word_length = c.word_length;
    s.literal = c.literal;
    if (auto word = hypertext_word(line))
        s.word = std::move(*word);
    return s;
}

std::optional<std::string> hypertext_word(std::string_view line)
{
    // Tested first because "~|a|" has two bars and yet no word.
    if (is_literal_line(line))
        return std::nullopt;
    const WordBars bars = word_bars(line);
    if (!bars.enclose_word())
        return std::nullopt;
    return std::string(line.substr(bars.first + 1, bars.second - bars.first - 1));
}

std::string shown_line(std::string_view line)
{
    ShownCells c;
    show_cells(line, c);
    return {c.chars.data(), c.length};
}

} // namespace octavo
