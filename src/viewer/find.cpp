// Find, find next and go to line.
#include "viewer/find.h"

#include <algorithm>
#include <string>

#include "services/message_bar.h"
#include "services/text.h"
#include "startup/reader.h"
#include "viewer/draw_line.h"
#include "viewer/viewer.h"

namespace octavo {

namespace {

constexpr int prompt_input_column = 8;
constexpr int longest_input = 255;

// A one-row prompt at the left of row 25 in the status colours; returns the typed text.
std::string prompt(Reader& r, int last_column, std::string_view text)
{
    Screen& screen = r.screen;
    const ChapterSettings& s = r.book.settings;
    screen.open_window(1, screen_rows, last_column, screen_rows, s.status_fg, s.status_bg, 0);
    screen.write_at(1, screen_rows, s.status_fg, s.status_bg, text);
    screen.move_cursor(prompt_input_column, screen_rows);
    set_colours(screen, s.status_fg, s.status_bg);
    std::string typed = screen.read_line(longest_input);
    screen.close_window();
    return typed;
}

} // namespace

void find(Reader& r, ViewerState& state)
{
    state.find_text = prompt(r, 40, "Find : ");
    find_next(r, state);
}

void find_next(Reader& r, ViewerState& state)
{
    const int line_count = r.line_table.line_count;
    if (state.find_text.empty() || state.search_line > line_count)
        return;
    const std::string wanted = upper_case(state.find_text);
    for (int i = std::max<int>(state.search_line, 1); i <= line_count; ++i) {
        const std::string_view line = r.line_table.line(i);
        const auto k = upper_case(line).find(wanted);
        if (k == std::string::npos)
            continue;
        state.hit_text = std::string(line.substr(k, state.find_text.size()));
        state.top_line = static_cast<int16_t>(i);
        state.search_line = static_cast<int16_t>(i);
        const int position = static_cast<int>(k) + 1;
        state.hit_column = static_cast<int16_t>(position - emphasis_marks_before(line, position));
        return;
    }
}

void go_to_line(Reader& r, ViewerState& state)
{
    const std::string typed = prompt(r, 12, "Line # ");
    if (const auto value = parse_number(typed))
        state.top_line = static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(*value) & 0xFFFF));
    state.redraw_requested = true;
}

} // namespace octavo
