// Cursor moves: the cheapest of the terminal's ways to reach a cell from where the cursor is.
#include "platform/terminal/cursor_moves.h"

#include <string_view>

namespace octavo::terminal {

namespace {

// A move of one or two strings; the first found of the shortest wins. The floors of the
// frame's ways take the shortest of these moves into another row (WayBounds::move_into in
// way_bounds.cpp): a move added here belongs there too.
struct Move {
    std::string_view first, second;
    size_t size() const { return first.size() + second.size(); }
};

Move best_move(const TerminalCaps& caps, CapCache& strings, const TerminalModel& model, int row, int col)
{
    Move best{strings.cursor_address(row - 1, col - 1), {}};
    const auto consider = [&](std::string_view a, std::string_view b = {}) {
        if (a.size() + b.size() < best.size() && !(a.empty() && b.empty()))
            best = Move{a, b};
    };
    const bool col_known = model.col > 0;
    if (model.row == row && col_known) {
        if (col == 1)
            consider(caps.carriage_return);
        if (col > model.col && caps.column_forward)
            consider(strings.column_forward(col - model.col));
        if (caps.column_address)
            consider(strings.column_address(col - 1));
        if (col == model.col - 1)
            consider(caps.cursor_left);
        else if (col == model.col - 2 && !caps.cursor_left.empty())
            consider(caps.cursor_left, caps.cursor_left);
    }
    if (row == 1 && col == 1)
        consider(caps.cursor_home);
    if (row == model.row - 1 && !caps.cursor_up.empty() && step_up_safe_from(model.row, model.region_top)) {
        if (col_known && model.col == col)
            consider(caps.cursor_up);
        if (col == 1)
            consider(caps.carriage_return, caps.cursor_up);
    }
    if (model.row > 0 && col_known && model.col == col && caps.row_address)
        consider(strings.row_address(row - 1));
    if (col == 1 && caps.row_address)
        consider(caps.carriage_return, strings.row_address(row - 1));
    if (col == 1 && row == model.row + 1 && line_feed_safe_from(model.row, model.region_bottom) && line_feed_steps(caps))
        consider(caps.carriage_return, caps.scroll_forward);
    return best;
}

} // namespace

void append_cursor_move(const TerminalCaps& caps, CapCache& strings, const TerminalModel& model, int row, int col,
                        std::string& out)
{
    const Move m = best_move(caps, strings, model, row, col);
    out.append(m.first);
    out.append(m.second);
}

size_t cursor_move_size(const TerminalCaps& caps, CapCache& strings, const TerminalModel& model, int row, int col)
{
    return best_move(caps, strings, model, row, col).size();
}

} // namespace octavo::terminal
