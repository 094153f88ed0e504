// Floors of the ways to send a frame. Each counts only bytes the encoder's own rules must
// send for it: the changed cells, the moves into rows, the pen switches between rows and
// the scroll.
#include "platform/terminal/way_bounds.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "platform/terminal/cursor_moves.h"
#include "platform/terminal/frame_cells.h"
#include "platform/terminal/frame_pen.h"
#include "platform/terminal/row_looks.h"

namespace octavo::terminal {

namespace {

// The fewest digits make the shortest strings: a count of one, the first column.
size_t shortest_move_along_row(const TerminalCaps& caps, CapCache& strings)
{
    size_t best = strings.cursor_address(0, 0).size();
    if (caps.column_forward)
        best = std::min(best, strings.column_forward(1).size());
    if (caps.column_address)
        best = std::min(best, strings.column_address(0).size());
    return best;
}

// What crossing the stretches of `in_place` costs at least: a byte a cell, or a move of
// `along_row` bytes, whichever is fewer: the encoder writes such cells again or moves over
// them (Encoder::write_over_in_place and the runs of Encoder::row_changes, frame_encoder.cpp).
size_t crossing(CellMask in_place, int along_row)
{
    size_t bytes = 0;
    for (int k = 0; k < along_row && !in_place.empty(); ++k) {
        bytes += static_cast<size_t>(in_place.runs());
        // The cells that begin one more cell in place.
        in_place = in_place & CellMask{in_place.low >> 1 | in_place.high << 63, in_place.high >> 1};
    }
    return bytes;
}

} // namespace

WayBounds::WayBounds(const TerminalCaps& caps, CapCache& strings, const TerminalModel& model,
                     const VideoMemory& next, RowPairs& pairs)
    : caps_(caps), strings_(strings), model_(model), next_(next), pairs_(pairs),
      home_(caps.cursor_home.empty() ? SIZE_MAX : caps.cursor_home.size()),
      step_up_(caps.cursor_up.empty() ? SIZE_MAX : caps.cursor_up.size()),
      new_line_(line_feed_steps(caps) ? caps.carriage_return.size() + caps.scroll_forward.size() : SIZE_MAX),
      carriage_return_(caps.carriage_return.size()), has_row_address_(static_cast<bool>(caps.row_address)),
      along_row_(static_cast<int>(shortest_move_along_row(caps, strings)))
{
}

const WayBounds::RowFloor& WayBounds::content(int row, int16_t source)
{
    const size_t r = static_cast<size_t>(row - 1);
    const bool fresh = source >= fresh_source;
    uint32_t& found = fresh ? fresh_found_ : old_found_[r];
    const uint32_t bit = 1u << (fresh ? r : static_cast<size_t>(source));
    RowFloor& kept = fresh ? fresh_[r] : old_[r][static_cast<size_t>(source)];
    if ((found & bit) == 0) {
        kept = content_floor(row, source);
        found |= bit;
    }
    return kept;
}

// Every changed cell before the blank tail is written; the changed cells of the tail are
// written or erased at once; between two runs of changed cells, and from the last run to
// the tail, the cursor is moved or the cells in place are written again. A blank row
// scrolled in is blank in a colour not known yet: its glyphs are written, and between two
// runs of them is a byte at least.
WayBounds::RowFloor WayBounds::content_floor(int row, int16_t source)
{
    // The last cell of a terminal that scrolls when it is written is never drawn.
    const bool last_cell_left = last_cell_scrolls(caps_, row);
    const CellMask columns = first_columns(last_cell_left ? screen_cols - 1 : screen_cols);
    RowFloor floor{};
    if (source >= fresh_source) {
        const CellMask glyphs = pairs_.glyphs(row) & columns;
        floor.bytes = static_cast<int16_t>(glyphs.empty() ? 0 : glyphs.count() + glyphs.runs() - 1);
        floor.glyphs = !glyphs.empty();
        floor.maybe_drawn = true; // its blanks may be in another background
        return floor;
    }
    const bool known = model_.known[static_cast<size_t>(source)].all();
    if (pairs_.alike(row, source)) {
        floor.bytes = 0;
        return floor;
    }
    const CellMask changed = pairs_.changes(row, source) & columns;
    floor.maybe_drawn = !known;
    const CellMask before_tail = first_columns(erases_blank_tails(caps_) ? pairs_.tail_from(row) - 1 : screen_cols);
    const CellMask written = changed & before_tail, tail = changed & ~before_tail;
    size_t bytes = 0;
    if (!written.empty()) {
        const int first = written.next_after(0), last = written.last();
        bytes = static_cast<size_t>(written.count()) +
                crossing(~written & first_columns(last) & ~first_columns(first - 1), along_row_);
        // The tail is written or erased from its start on, which is beyond the cells in place.
        if (!tail.empty())
            bytes += crossing(first_columns(pairs_.tail_from(row) - 1) & ~first_columns(last), along_row_);
    }
    // The erase or the tail's changed cells, whichever is fewer bytes: Encoder::clear_tail
    // (frame_encoder.cpp) makes the same choice, with the pen switch an erase may need on top.
    bytes += std::min(static_cast<size_t>(tail.count()), caps_.clear_to_line_end.size());
    // Only blanks the colour does not show: a byte, where the row surely differs.
    if (bytes == 0 && !last_cell_left && known)
        bytes = 1;
    floor.bytes = static_cast<int16_t>(bytes);
    // Cells not known are changed too, wherever they are.
    floor.first_col = known ? static_cast<uint8_t>(changed.next_after(0)) : 0;
    floor.glyphs = !(changed & pairs_.glyphs(row)).empty();
    return floor;
}

// The moves of the cursor-move rules (best_move in cursor_moves.cpp) into another row: an
// address, a row address (where the column is already right), a step up, a line feed into
// the first column, home; each as short as it can be from where the cursor may be.
size_t WayBounds::move_into(int row, int col, int from, int top, int bottom)
{
    const CapCache::RowMoves moves = strings_.moves_into_row(row - 1);
    size_t best = moves.address;
    const bool first_column = col <= 1;
    if (row == 1 && first_column)
        best = std::min(best, home_);
    // A return and a row address reach the first column from anywhere.
    if (first_column && has_row_address_)
        best = std::min(best, carriage_return_ + moves.row_address);
    if (from > 0 || from == any_row) {
        const bool anywhere = from == any_row;
        if (has_row_address_)
            best = std::min<size_t>(best, moves.row_address);
        // Whether the terminal has the step up and the line feed at all, step_up_ and
        // new_line_ say (SIZE_MAX where not).
        if (anywhere || (from == row + 1 && step_up_safe_from(from, top)))
            best = std::min(best, step_up_);
        if (first_column && (anywhere || (from == row - 1 && line_feed_safe_from(from, bottom))))
            best = std::min(best, new_line_);
    }
    return best;
}

size_t WayBounds::pen_floor(int from, int from_reversed, uint8_t attr)
{
    size_t best = SIZE_MAX;
    for (const bool reversed : {false, true}) {
        if (from_reversed >= 0 && reversed != (from_reversed != 0))
            continue;
        for (const bool plain : {false, true})
            best = std::min(best, pen_switch(caps_, strings_, from, reversed, attr, plain).bytes.size());
    }
    return best;
}

WayBounds::Walk WayBounds::start_walk() const
{
    Walk w;
    w.cursor_row = model_.row;
    w.top = model_.region_top;
    w.bottom = model_.region_bottom;
    w.pen = model_.attr;
    w.pen_reversed = model_.attr >= 0 ? (model_.pen_reversed ? 1 : 0) : -1;
    return w;
}

// Each row drawn costs its content and a move into it, unless the cursor is there already;
// a row whose cells are all in one attribute is written in that pen, so each change of
// attribute from row to row, in the order the way draws them, costs a switch.
void WayBounds::walk_row(Walk& w, int row, int16_t source)
{
    const RowFloor& floor = content(row, source);
    if (floor.bytes == 0) {
        // Cells not known, or the blanks of a row scrolled in, may still be drawn.
        if (floor.maybe_drawn) {
            w.cursor_row = any_row;
            w.pen = any_pen;
        }
        return;
    }
    w.bytes += static_cast<size_t>(floor.bytes);
    if (row != w.cursor_row)
        w.bytes += move_into(row, floor.first_col, w.cursor_row, w.top, w.bottom);
    w.cursor_row = row;
    const int attr = pairs_.attr(row);
    if (floor.glyphs && attr >= 0) {
        if (w.pen != any_pen && w.pen != attr)
            w.bytes += pen_floor(w.pen, w.pen_reversed, static_cast<uint8_t>(attr));
        w.pen = attr;
        w.pen_reversed = -1;
    } else if (attr >= 0 && w.pen == attr) {
        w.pen_reversed = -1;
    } else {
        w.pen = any_pen;
    }
}

void WayBounds::walk_scroll(Walk& w, const ScrollPlan& plan)
{
    const std::string& step = plan.shift > 0 ? caps_.scroll_forward : caps_.scroll_reverse;
    w.bytes += static_cast<size_t>(std::abs(plan.shift)) * step.size();
    // The rows scrolled in take the attribute the scroll sets, where the pen does not fit.
    const int fresh_row = plan.shift > 0 ? plan.bottom : plan.top;
    const uint8_t common = most_common_erasable(caps_.depth, &next_.at(1, fresh_row), screen_cols);
    if (w.pen == common) {
        w.pen_reversed = 0; // a reversed pen is switched for the erase
    } else {
        // As the scroll asks (Encoder::scroll): whether a blank in `common` fits the pen.
        const bool may_fit = w.pen == any_pen || (w.pen >= 0 && fits_pen(Cell{' ', common}, w.pen, colours_of(caps_.depth)));
        if (!may_fit)
            w.bytes += pen_floor(w.pen, w.pen_reversed, common);
        w.pen = may_fit ? any_pen : common;
        w.pen_reversed = may_fit ? -1 : 0;
    }
    if (w.top != plan.top || w.bottom != plan.bottom) {
        w.bytes += strings_.scroll_region(plan.top - 1, plan.bottom - 1).size();
        w.top = plan.top;
        w.bottom = plan.bottom;
        w.cursor_row = -1; // setting a region leaves the cursor where it is not known
    }
    if (w.cursor_row != fresh_row)
        w.bytes += move_into(fresh_row, 1, w.cursor_row, w.top, w.bottom);
    w.cursor_row = fresh_row;
}

// From `row` up to `end`, a walk that comes in as the plain way's came in goes on as it did
// where the region in force decides nothing. Its edges decide whether there is a region,
// a step up only out of the row the walk comes in from, at the top, and a line feed only
// out of that row or a row drawn here, at the bottom, above the last row.
bool WayBounds::follows_plain(const Walk& w, int row, int end) const
{
    const Walk& plain = plain_walk_[static_cast<size_t>(row - 1)];
    if (w.cursor_row != plain.cursor_row || w.pen != plain.pen || w.pen_reversed != plain.pen_reversed)
        return false;
    const auto top_decides = [&](int top) { return top == w.cursor_row; };
    const auto bottom_decides = [&](int bottom) {
        return bottom < screen_rows && (bottom == w.cursor_row || (bottom >= row && bottom <= end - 2));
    };
    const auto agree = [&](int mine, int plains, auto decides) {
        return mine == plains || ((mine > 0) == (plains > 0) && !decides(mine) && !decides(plains));
    };
    return agree(w.top, plain.top, top_decides) && agree(w.bottom, plain.bottom, bottom_decides);
}

// Rows `first` to `last` as `scrolled` leaves them, or as they are: a stretch drawn over the
// same rows as in the plain way, once that is walked, costs what it cost there.
void WayBounds::walk_rows(Walk& w, int first, int last, const ScrollPlan* scrolled, size_t limit)
{
    const auto in_region = [&](int row) { return scrolled != nullptr && row >= scrolled->top && row <= scrolled->bottom; };
    for (int row = first; row <= last && w.bytes <= limit;) {
        if (!in_region(row)) {
            int end = row + 1;
            while (plain_walked_ && end <= last && !in_region(end))
                ++end;
            if (plain_walked_ && follows_plain(w, row, end)) {
                const Walk& from = plain_walk_[static_cast<size_t>(row - 1)];
                const Walk& to = plain_walk_[static_cast<size_t>(end - 1)];
                w.bytes += to.bytes - from.bytes;
                w.cursor_row = to.cursor_row;
                w.pen = to.pen;
                w.pen_reversed = to.pen_reversed;
                row = end;
                continue;
            }
            walk_row(w, row, static_cast<int16_t>(row - 1));
        } else {
            const int from = row + scrolled->shift;
            walk_row(w, row, from >= scrolled->top && from <= scrolled->bottom ? static_cast<int16_t>(from - 1) : fresh_source);
        }
        ++row;
    }
}

size_t WayBounds::of_way(const ScrollPlan* plan, bool outside_first, size_t limit)
{
    Walk w = start_walk();
    if (plan == nullptr) {
        if (plain_walked_)
            return plain_walk_[screen_rows].bytes;
        const bool whole = limit == SIZE_MAX;
        for (int row = 1; row <= screen_rows && w.bytes <= limit; ++row) {
            if (whole)
                plain_walk_[static_cast<size_t>(row - 1)] = w;
            walk_row(w, row, static_cast<int16_t>(row - 1));
        }
        if (whole) {
            plain_walk_[screen_rows] = w;
            plain_walked_ = true;
        }
        return w.bytes;
    }
    if (!outside_first) {
        walk_scroll(w, *plan);
        walk_rows(w, 1, screen_rows, plan, limit);
        return w.bytes;
    }
    walk_rows(w, 1, plan->top - 1, nullptr, limit);
    walk_rows(w, plan->bottom + 1, screen_rows, nullptr, limit);
    if (w.bytes <= limit) {
        walk_scroll(w, *plan);
        walk_rows(w, plan->top, plan->bottom, plan, limit);
    }
    return w.bytes;
}

} // namespace octavo::terminal
