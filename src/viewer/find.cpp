// Find, find next and go to line.
#include "viewer/find.h"

#include <algorithm>
#include <optional>
#include <string>

#include "screen/message_bar.h"
#include "base/text.h"
#include "viewer/draw_line.h"
#include "viewer/viewer.h"

namespace octavo {

namespace {

constexpr int prompt_input_column = 8;
constexpr int longest_input = 255;

// A one-row prompt at the left of row 25 in the status colours; returns the typed text.
std::string prompt(Screen& screen, const ChapterSettings& s, int last_column, std::string_view text)
{
    screen.open_window(1, screen_rows, last_column, screen_rows, s.status_fg, s.status_bg, 0);
    screen.write_at(1, screen_rows, s.status_fg, s.status_bg, text);
    screen.move_cursor(prompt_input_column, screen_rows);
    set_colours(screen, s.status_fg, s.status_bg);
    std::string typed = screen.read_line(longest_input);
    screen.close_window();
    return typed;
}

constexpr std::string_view not_found = "Not found";
constexpr std::string_view search_wrapped = "Search wrapped";

// The match of `wanted` (in capitals) in line i: its position from 0.
std::optional<size_t> match_in(const LineTable& lines, int i, const std::string& wanted)
{
    const auto k = upper_case(lines.line(i)).find(wanted);
    return k == std::string::npos ? std::nullopt : std::optional<size_t>(k);
}

void show_hit(const LineTable& lines, ViewerState& state, int i, size_t k, size_t length)
{
    const std::string_view line = lines.line(i);
    state.hit_text = std::string(line.substr(k, length));
    state.top_line = static_cast<int16_t>(i);
    state.search_line = static_cast<int16_t>(i);
    state.hit_line = static_cast<int16_t>(i);
    state.hit_just_shown = true;
    // The highlight starts where the match's first shown character stands: back-quotes
    // before it take no column.
    size_t first_shown = k;
    while (first_shown < k + length && first_shown < line.size() && line[first_shown] == emphasis_mark)
        ++first_shown;
    const int position = static_cast<int>(first_shown) + 1;
    // A literal line shows its back-quotes and drops a tilde: it has no highlight, and one
    // painted at the other lines' column would write over its text.
    state.hit_column = is_literal_line(line) ? 0 : static_cast<int16_t>(position - emphasis_marks_before(line, position));
}

} // namespace

void find(Screen& screen, const ChapterSettings& settings, const LineTable& lines, ViewerState& state)
{
    state.find_text = prompt(screen, settings, 40, "Find : ");
    find_next(lines, state);
}

void find_next(const LineTable& lines, ViewerState& state)
{
    const int line_count = lines.line_count;
    if (state.find_text.empty() || state.search_line > line_count)
        return;
    const std::string wanted = upper_case(state.find_text);
    for (int i = std::max<int>(state.search_line, 1); i <= line_count; ++i) {
        if (const auto k = match_in(lines, i, wanted)) {
            show_hit(lines, state, i, *k, state.find_text.size());
            return;
        }
    }
}

void search_from_screen(Screen& screen, const ChapterSettings& settings, const LineTable& lines, ViewerState& state,
                        SearchWay way)
{
    const std::string typed = prompt(screen, settings, 40, way == SearchWay::forward ? "Find / " : "Find ? ");
    if (!typed.empty())
        state.search_text = typed;
    if (state.search_text.empty())
        return;
    const int count = lines.line_count;
    // While a hit stands highlighted it goes on from there: near the end of a chapter the hit
    // lies below the top line.
    const int start = state.hit_on_screen ? state.hit_line : state.top_line;
    const int from = std::clamp<int>(start, 1, std::max(count, 1));
    const int step = way == SearchWay::forward ? 1 : -1;
    const std::string wanted = upper_case(state.search_text);
    // Every line once, the one the search starts from last.
    for (int n = 1; n <= count; ++n) {
        const int i = (from - 1 + step * n % count + count) % count + 1;
        if (const auto k = match_in(lines, i, wanted)) {
            show_hit(lines, state, i, *k, state.search_text.size());
            const bool wrapped = way == SearchWay::forward ? i <= from : i >= from;
            if (wrapped)
                state.search_note = search_wrapped;
            return;
        }
    }
    state.search_note = not_found;
}

void go_to_line(Screen& screen, const ChapterSettings& settings, ViewerState& state)
{
    const std::string typed = prompt(screen, settings, 12, "Line # ");
    if (const auto value = parse_number(typed))
        state.top_line = static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(*value) & 0xFFFF));
    state.redraw_requested = true;
}

} // namespace octavo
