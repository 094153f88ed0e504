// The floors by which the frame encoder leaves out ways of sending a frame: they may
// never pass the bytes of the way the encoder sends.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/terminal/frame_encoder.h"
#include "platform/terminal/row_looks.h"
#include "platform/terminal/scroll_plans.h"
#include "platform/terminal/way_bounds.h"
#include "terminal_frames.h"

namespace octavo::terminal {
namespace {

using emulated::frames_of_every_kind;

// The lowest floor of every way the encoder may take from `model` to `next`.
size_t lowest_floor(const TerminalCaps& caps, TerminalModel model, const VideoMemory& next)
{
    hash_model_rows(model, caps.depth);
    RowHashes next_hash;
    for (int row = 1; row <= screen_rows; ++row)
        next_hash[static_cast<size_t>(row - 1)] = look_hash(&next.at(1, row), colours_of(caps.depth));
    const ScrollPlans plans = scroll_candidates(caps, model, next, next_hash);
    WayBounds bounds(caps, caps.strings.of(caps), model, next, next_hash);
    size_t lowest = bounds.of_way(nullptr, false, SIZE_MAX);
    for (size_t k = 0; k < plans.count; ++k)
        for (const bool outside_first : {false, true})
            lowest = std::min(lowest, bounds.of_way(&plans.plan[k], outside_first, SIZE_MAX));
    return lowest;
}

TEST(WayBounds, NoFloorPassesTheFrameSent)
{
    struct SetUp {
        const char* what;
        TerminalCaps caps;
    };
    const SetUp set_ups[] = {
        {"256 colours", ansi_caps(ColourDepth::xterm256)},
        {"16 colours", ansi_caps(ColourDepth::sixteen)},
        {"8 colours", ansi_caps(ColourDepth::eight)},
        {"monochrome", ansi_caps(ColourDepth::none)},
        {"three rows down a taller terminal", caps_at_origin(ansi_caps(ColourDepth::xterm256), 0, 3, false)},
        {"in the middle of a wider terminal", caps_at_origin(ansi_caps(ColourDepth::sixteen), 10, 2, true)},
    };
    const std::vector<emulated::ShownFrame> frames = frames_of_every_kind();
    for (const SetUp& s : set_ups) {
        TerminalModel model;
        size_t compared = 0;
        for (const emulated::ShownFrame& f : frames) {
            const bool ways_tried = model.valid;
            const size_t floor = ways_tried ? lowest_floor(s.caps, model, f.video) : 0;
            const size_t sent = encode_frame(s.caps, model, f.video, f.cursor).size();
            if (!ways_tried)
                continue;
            EXPECT_LE(floor, sent) << s.what << ", " << f.what;
            ++compared;
        }
        EXPECT_GT(compared, frames.size() / 2) << s.what;
    }
}

} // namespace
} // namespace octavo::terminal
