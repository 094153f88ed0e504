// Cursor moves: the cheapest of the terminal's ways to reach a cell from where the cursor is.
#include "platform/terminal/cursor_moves.h"

#include <utility>

namespace octavo::terminal {

namespace {

// A line feed steps down one row anywhere but the region's bottom row: there it scrolls.
bool line_feed_safe(const TerminalCaps& caps, const TerminalModel& m)
{
    return m.row > 0 && m.region_bottom > 0 && m.row != m.region_bottom && m.row < screen_rows &&
           !caps.scroll_forward.empty() && caps.scroll_forward == "\n";
}

} // namespace

std::string cursor_move(const TerminalCaps& caps, const TerminalModel& model, int row, int col)
{
    std::string best = caps.cursor_address(row - 1, col - 1);
    const auto consider = [&](std::string candidate) {
        if (candidate.size() < best.size())
            best = std::move(candidate);
    };
    const bool col_known = model.col > 0;
    if (model.row == row && col_known) {
        if (col == 1)
            consider(caps.carriage_return);
        if (col > model.col && caps.column_forward)
            consider(caps.column_forward(col - model.col));
        if (caps.column_address)
            consider(caps.column_address(col - 1));
    }
    if (model.row > 0 && col_known && model.col == col && caps.row_address)
        consider(caps.row_address(row - 1));
    if (col == 1 && caps.row_address)
        consider(caps.carriage_return + caps.row_address(row - 1));
    if (col == 1 && row == model.row + 1 && line_feed_safe(caps, model))
        consider(caps.carriage_return + caps.scroll_forward);
    return best;
}

} // namespace octavo::terminal
