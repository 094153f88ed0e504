// A chapter line as the viewer draws it.
#include "format/markup.h"

#include <algorithm>

namespace octavo {

namespace {

void drop_trailing_blanks(ShownCells& c)
{
    while (c.length > 0 && c.chars[c.length - 1] == ' ')
        --c.length;
}

// The line's hypertext word: its two bars in the first 80 characters, close enough.
bool word_bars(std::string_view t, size_t& first, size_t& second)
{
    first = t.find(word_mark);
    if (first == std::string_view::npos)
        return false;
    second = t.find(word_mark, first + 1);
    return second != std::string_view::npos && bars_enclose_a_word(first, second);
}

void show_literal(std::string_view t, size_t marker, ShownCells& c)
{
    // 80 columns: the line padded with blanks, less the tilde, plus one blank before the last.
    std::array<char, shown_columns> padded;
    padded.fill(' ');
    std::copy(t.begin(), t.end(), padded.begin());
    size_t n = 0;
    for (size_t i = 0; i < shown_columns; ++i)
        if (i != marker)
            c.chars[n++] = padded[i];
    size_t last_blank = n;
    while (last_blank > 0 && c.chars[last_blank - 1] != ' ')
        --last_blank;
    const size_t at = last_blank == 0 ? 0 : last_blank - 1;
    std::copy_backward(c.chars.begin() + static_cast<std::ptrdiff_t>(at),
                       c.chars.begin() + static_cast<std::ptrdiff_t>(n), c.chars.begin() + static_cast<std::ptrdiff_t>(n + 1));
    c.chars[at] = ' ';
    c.length = n + 1;
    c.literal = true;
}

} // namespace

bool is_literal_line(std::string_view line) { return line.substr(0, shown_columns).find(literal_mark) != std::string_view::npos; }

void show_cells(std::string_view line, ShownCells& c)
{
    c = ShownCells{};
    const std::string_view t = line.substr(0, shown_columns);
    if (const auto marker = t.find(literal_mark); marker != std::string_view::npos) {
        show_literal(t, marker, c);
        drop_trailing_blanks(c);
        return;
    }
    size_t first = 0, second = 0;
    const bool word = word_bars(t, first, second);
    if (!word)
        second = std::string_view::npos; // a lone bar, or two too far apart: just the first blanked
    bool on = false;
    for (size_t i = 0; i < t.size(); ++i) {
        const char ch = t[i];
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
    const std::string_view t = line.substr(0, shown_columns);
    size_t first = 0, second = 0;
    if (t.find(literal_mark) != std::string_view::npos || !word_bars(t, first, second))
        return std::nullopt;
    return std::string(t.substr(first + 1, second - first - 1));
}

std::string shown_line(std::string_view line)
{
    ShownCells c;
    show_cells(line, c);
    return {c.chars.data(), c.length};
}

} // namespace octavo
