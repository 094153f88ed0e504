// Drawing one marked-up chapter line.
#include "viewer/draw_line.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "viewer/viewer.h"

namespace octavo {

namespace {

constexpr int hit_fg = 14;
constexpr int hit_bg = 4;

} // namespace

int emphasis_marks_before(std::string_view line, int k)
{
    const auto end = static_cast<size_t>(std::clamp<int>(k, 0, static_cast<int>(line.size())));
    return static_cast<int>(std::count(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(end), emphasis_mark));
}

void draw_line(Screen& screen, const LineTable& lines, const ChapterSettings& s, ViewerState& state, int n)
{
    RenderState& render = state.render;
    const int row = n - state.top_line + 1;

    // The line's first 80 columns, blank-filled, in a buffer of the stack: a key redraws
    // every line.
    std::array<char, screen_cols> text;
    const std::string_view source = lines.line(n).substr(0, screen_cols);
    std::fill(std::copy(source.begin(), source.end(), text.begin()), text.end(), ' ');
    const std::string_view t(text.data(), text.size());

    if (const size_t marker = literal_marker(t); marker != std::string_view::npos) {
        std::array<char, screen_cols> columns;
        literal_columns(t, marker, columns);
        screen.write_at(1, row, render.fg, s.text_bg, std::string_view(columns.data(), columns.size()));
        return;
    }

    // Positions below are 0-based; p1 is the 1-based screen column of the word's first blank.
    int p1 = 0;
    std::string_view word;
    if (const WordBars bars = word_bars(t); bars.first != std::string_view::npos) {
        text[bars.first] = ' ';
        if (bars.enclose_word()) {
            text[bars.second] = ' ';
            word = t.substr(bars.first + 1, bars.second - bars.first - 1);
            p1 = static_cast<int>(bars.first) + 1;
            p1 -= emphasis_marks_before(t, p1);
        }
        // A lone bar, or a pair too far apart for a word, leaves just the first bar blanked.
    }

    // Written a run at a time: an emphasis mark ends one and switches the colour.
    int c = 0;
    for (std::string_view rest(t);;) {
        const size_t mark = rest.find(emphasis_mark);
        const std::string_view run = rest.substr(0, mark);
        if (!run.empty()) {
            screen.write_at(c + 1, row, render.fg, s.text_bg, run);
            c += static_cast<int>(run.size());
        }
        if (mark == std::string_view::npos)
            break;
        render.emphasis_on = !render.emphasis_on;
        render.fg = render.emphasis_on ? s.emphasis_fg : s.text_fg;
        rest.remove_prefix(mark + 1);
    }
    if (c < screen_cols) {
        static constexpr std::array<char, screen_cols> blanks = [] {
            std::array<char, screen_cols> b{};
            b.fill(' ');
            return b;
        }();
        screen.write_at(c + 1, row, s.text_fg, s.text_bg, std::string_view(blanks.data(), static_cast<size_t>(screen_cols - c)));
    }
    if (render.emphasis_on) {
        render.fg = s.text_fg;
        render.emphasis_on = false;
    }

    if (p1 > 0) {
        // The word keeps its back-quotes for the lookup; on screen they take no column, so
        // the link covers exactly the columns of the word and its two blanks.
        std::string shown(word);
        std::erase(shown, emphasis_mark);
        screen.write_at(p1, row, s.link_fg, s.link_bg, " " + shown + " ");
        if (state.screen_word_count < state.screen_words.size()) {
            ScreenWord& w = state.screen_words[state.screen_word_count++];
            w.word.assign(word);
            w.row = row;
            w.first_col = p1;
            w.last_col = std::min(p1 + static_cast<int>(shown.size()) + 1, screen_cols);
        }
    }

    // Painted after every line, its word too: the last line drawn covers the hit line's own
    // drawing. A back-quote in the match takes no column on screen, so it is not painted either.
    if (state.hit_column != 0) {
        std::string shown = state.hit_text;
        std::erase(shown, emphasis_mark);
        screen.write_at(state.hit_column, state.search_line - state.top_line + 1, hit_fg, hit_bg, shown);
    }
}

} // namespace octavo
