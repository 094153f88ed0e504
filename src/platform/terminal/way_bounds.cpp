// Floors of the ways to send a frame. Each counts only bytes that any drawing must send: a
// glyph that differs from the cell shown and is not blank is written, never erased; a row
// that differs at all takes a byte and, unless the cursor is in it already, a move.
#include "platform/terminal/way_bounds.h"

#include <algorithm>
#include <cstdlib>

#include "platform/terminal/row_looks.h"

namespace octavo::terminal {

WayBounds::WayBounds(const TerminalCaps& caps, CapCache& strings, const TerminalModel& model,
                     const VideoMemory& next, const RowHashes& next_hash)
    : caps_(caps), strings_(strings), model_(model), next_(next), next_hash_(next_hash)
{
    for (auto& row : old_)
        row.fill(-1);
    fresh_.fill(-1);
}

size_t WayBounds::content(int row, int16_t source)
{
    int16_t& kept = source >= fresh_source ? fresh_[static_cast<size_t>(row - 1)]
                                           : old_[static_cast<size_t>(row - 1)][static_cast<size_t>(source)];
    if (kept < 0)
        kept = static_cast<int16_t>(content_floor(row, source));
    return static_cast<size_t>(kept);
}

// Every changed cell before the blank tail is written; the changed cells of the tail are
// written or erased at once; between two runs of changed cells the cursor is moved or the
// cells are written again, a byte at least. A blank row scrolled in is blank in a colour
// not known yet: its glyphs are written, and between two runs of them is a byte at least.
size_t WayBounds::content_floor(int row, int16_t source) const
{
    // The last cell of a terminal that scrolls when it is written is never drawn.
    const bool last_cell_left = row == screen_rows && !caps_.last_cell_safe;
    const CellMask columns = first_columns(last_cell_left ? screen_cols - 1 : screen_cols);
    const Cell* wanted = &next_.at(1, row);
    if (source >= fresh_source) {
        const CellMask glyphs = glyph_cells(wanted) & columns;
        return glyphs.empty() ? 0 : static_cast<size_t>(glyphs.count() + glyphs.runs() - 1);
    }
    const Cell* shown = &model_.cells.at(1, source + 1);
    const bool known = model_.known[static_cast<size_t>(source)].all();
    const bool colours = colours_of(caps_.depth);
    if (known && model_.row_hash[static_cast<size_t>(source)] == next_hash_[static_cast<size_t>(row - 1)] &&
        rows_look_alike(shown, wanted, colours))
        return 0;
    const CellMask changed = changed_cells(shown, wanted, colours) & columns;
    const bool erasable = caps_.erases_in_background && !caps_.clear_to_line_end.empty() && colours;
    const CellMask before_tail = first_columns(erasable ? blank_tail_from(wanted) - 1 : screen_cols);
    const CellMask written = changed & before_tail, tail = changed & ~before_tail;
    size_t bytes = written.empty() ? 0 : static_cast<size_t>(written.count() + written.runs() - 1);
    bytes += std::min(static_cast<size_t>(tail.count()), caps_.clear_to_line_end.size());
    // Only blanks the colour does not show: a byte, where the row surely differs.
    if (bytes == 0 && !last_cell_left && known)
        bytes = 1;
    return bytes;
}

size_t WayBounds::of_way(const ScrollPlan* plan, size_t limit)
{
    size_t bytes = 0;
    int free_row = model_.row, scroll_row = -1;
    if (plan != nullptr) {
        const std::string& step = plan->shift > 0 ? caps_.scroll_forward : caps_.scroll_reverse;
        bytes += static_cast<size_t>(std::abs(plan->shift)) * step.size();
        if (model_.region_top != plan->top || model_.region_bottom != plan->bottom)
            bytes += strings_.scroll_region(plan->top - 1, plan->bottom - 1).size();
        scroll_row = plan->shift > 0 ? plan->bottom : plan->top; // the scroll moves the cursor there
    }
    for (int row = 1; row <= screen_rows && bytes <= limit; ++row) {
        int16_t source = static_cast<int16_t>(row - 1);
        if (plan != nullptr && row >= plan->top && row <= plan->bottom) {
            const int from = row + plan->shift;
            source = from >= plan->top && from <= plan->bottom ? static_cast<int16_t>(from - 1) : fresh_source;
        }
        const size_t c = content(row, source);
        if (c == 0)
            continue;
        bytes += c;
        if (row != free_row && row != scroll_row)
            bytes += strings_.shortest_move_into_row(row - 1);
    }
    return bytes;
}

} // namespace octavo::terminal
