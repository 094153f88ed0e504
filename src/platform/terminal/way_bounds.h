// The fewest bytes a way of sending a frame can take, from counts and hashes of its rows:
// a way whose floor is past the bytes of the best so far is not tried at all.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/terminal/cap_cache.h"
#include "platform/terminal/frame_encoder.h"
#include "platform/terminal/scroll_plans.h"

namespace octavo::terminal {

// Where a row of a way's model comes from: a 0-based row of the frame's model, or a blank
// row scrolled in.
constexpr int16_t fresh_source = 1000;

class WayBounds {
public:
    WayBounds(const TerminalCaps& caps, CapCache& strings, const TerminalModel& model, const VideoMemory& next,
              const RowHashes& next_hash);
    // The floor of sending the frame plainly (`plan` null) or with `plan`'s scroll first or
    // last; worked out only as far as it takes to pass `limit`.
    size_t of_way(const ScrollPlan* plan, size_t limit);

private:
    // The fewest bytes that draw 1-based `row` over its `source`, without a move into it:
    // each glyph that is not there yet, and one byte where only blanks are to change.
    size_t content(int row, int16_t source);
    size_t content_floor(int row, int16_t source) const;

    const TerminalCaps& caps_;
    CapCache& strings_;
    const TerminalModel& model_;
    const VideoMemory& next_;
    const RowHashes& next_hash_;
    std::array<std::array<int16_t, screen_rows>, screen_rows> old_; // [row][source]; -1: not yet
    std::array<int16_t, screen_rows> fresh_;
};

} // namespace octavo::terminal
