// The fewest bytes a way of sending a frame can take, from counts and hashes of its rows:
// a way whose floor is past the bytes of the best so far is not tried at all.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/terminal/cap_cache.h"
#include "platform/terminal/frame_encoder.h"
#include "platform/terminal/row_looks.h"
#include "platform/terminal/row_pairs.h"
#include "platform/terminal/scroll_plans.h"

namespace octavo::terminal {

// Where a row of a way's model comes from: a 0-based row of the frame's model, or a blank
// row scrolled in.
constexpr int16_t fresh_source = 1000;

class WayBounds {
public:
    WayBounds(const TerminalCaps& caps, CapCache& strings, const TerminalModel& model, const VideoMemory& next,
              RowPairs& pairs);
    // The floor of sending the frame plainly (`plan` null) or with `plan`'s scroll before the
    // rows or, `outside_first`, after the rows outside its region; worked out only as far
    // as it takes to pass `limit`. Once the plain way's is worked out whole, the scroll ways
    // take from it what their rows outside the region cost.
    size_t of_way(const ScrollPlan* plan, bool outside_first, size_t limit);

private:
    // What drawing a 1-based row over a source takes at least, without a move into it. No
    // member is set before it is worked out: the tables of them are made for every frame.
    struct RowFloor {
        int16_t bytes;
        uint8_t first_col;  // the first column that changes; 0 where not known
        bool glyphs;        // a glyph that is not blank is written
        bool maybe_drawn;   // drawn although no byte is sure
    };
    static constexpr int any_row = -2; // the cursor may be in any row
    static constexpr int any_pen = -2; // the pen in force is not known here
    // A way's bytes so far and what its drawing leaves in force.
    struct Walk {
        size_t bytes = 0;
        int cursor_row = -1, top = -1, bottom = -1;
        int pen = -1, pen_reversed = -1; // pen_reversed: 0, 1; -1 where either
    };
    Walk start_walk() const;
    void walk_row(Walk& w, int row, int16_t source);
    void walk_scroll(Walk& w, const ScrollPlan& plan);
    void walk_rows(Walk& w, int first, int last, const ScrollPlan* scrolled, size_t limit);
    bool follows_plain(const Walk& w, int row, int end) const;
    const RowFloor& content(int row, int16_t source);
    RowFloor content_floor(int row, int16_t source);
    // The fewest bytes from the cursor in 1-based row `from` (-1: nowhere known, any_row:
    // any row) into `row`
    // at `col` (0: a column not known), with `top`..`bottom` the region in force.
    size_t move_into(int row, int col, int from, int top, int bottom);
    // The fewest bytes of a switch from pen `from` (reversed or not: `from_reversed` < 0 where
    // either) to `attr`.
    size_t pen_floor(int from, int from_reversed, uint8_t attr);

    const TerminalCaps& caps_;
    CapCache& strings_;
    const TerminalModel& model_;
    const VideoMemory& next_;
    RowPairs& pairs_;
    // The terminal's short moves in bytes; SIZE_MAX where it has none.
    size_t home_, step_up_, new_line_, carriage_return_;
    bool has_row_address_;
    // The fewest bytes of a move along a row: crossing cells in place costs a byte a cell up
    // to that.
    int along_row_;
    // [row][source], worked out where a row's bit of `found_` says so: most are never asked.
    std::array<std::array<RowFloor, screen_rows>, screen_rows> old_;
    std::array<RowFloor, screen_rows> fresh_;
    std::array<uint32_t, screen_rows> old_found_{};
    uint32_t fresh_found_ = 0;
    // The plain way's walk before each 1-based row r at [r - 1], and after the last row.
    std::array<Walk, screen_rows + 1> plain_walk_;
    bool plain_walked_ = false;
};

} // namespace octavo::terminal
