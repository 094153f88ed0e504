// The floors by which the frame encoder leaves out ways of sending a frame: they may
// never pass the bytes of the way the encoder sends.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "platform/terminal/frame_encoder.h"
#include "platform/terminal/row_looks.h"
#include "platform/terminal/scroll_plans.h"
#include "platform/terminal/way_bounds.h"
#include "support/ansi_caps.h"
#include "terminal_frames.h"

namespace octavo::terminal {
namespace {

using emulated::frames_of_every_kind;

// The lowest floor of every way the encoder may take from `model` to `next`, or of the plain
// way alone.
size_t lowest_floor(const TerminalCaps& caps, TerminalModel model, const VideoMemory& next, bool plain_only = false)
{
    hash_model_rows(model, caps.depth);
    RowPairs pairs(model, next, colours_of(caps.depth));
    const ScrollPlans plans = plain_only ? ScrollPlans{} : scroll_candidates(caps, model, pairs);
    WayBounds bounds(caps, caps.strings.of(caps), model, next, pairs);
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

// A scroll way's rows outside its region are drawn as in the plain way: once the plain
// way's floor is worked out, the scroll ways take those rows' cost from it, and their
// floors must come out as they do alone. Regions of every kind, whatever the scroll
// candidates are, over frames of every kind and the regions they leave in force.
TEST(WayBounds, ScrollWaysFloorsAloneAndAfterThePlainWayAgree)
{
    std::vector<ScrollPlan> plans;
    for (const int top : {1, 2, 4, 9, 17})
        for (const int bottom : {top + 1, top + 4, 16, 24, 25})
            for (const int shift : {1, 2, -1, -3})
                if (bottom > top && bottom <= screen_rows && std::abs(shift) <= bottom - top)
                    plans.push_back(ScrollPlan{top, bottom, shift, 1});
    const TerminalCaps set_ups[] = {ansi_caps(ColourDepth::xterm256), ansi_caps(ColourDepth::none),
                                    caps_at_origin(ansi_caps(ColourDepth::sixteen), 0, 3, false)};
    const std::vector<emulated::ShownFrame> frames = frames_of_every_kind();
    for (const TerminalCaps& caps : set_ups) {
        TerminalModel model;
        for (const emulated::ShownFrame& f : frames) {
            // The terminal as the frames left it, with its region not known, and with the
            // cursor just below a region's top or bottom.
            struct Variant {
                int cursor_row, region_top, region_bottom;
            };
            const Variant variants[] = {{model.row, model.region_top, model.region_bottom},
                                        {model.row, -1, -1},
                                        {2, model.region_top, model.region_bottom},
                                        {18, 9, 17}};
            for (const Variant& v : model.valid ? variants : std::span<const Variant>{}) {
                TerminalModel shown = model;
                hash_model_rows(shown, caps.depth);
                shown.row = v.cursor_row;
                shown.region_top = v.region_top;
                shown.region_bottom = v.region_bottom;
                RowPairs pairs(shown, f.video, colours_of(caps.depth));
                WayBounds after_plain(caps, caps.strings.of(caps), shown, f.video, pairs);
                after_plain.of_way(nullptr, false, SIZE_MAX);
                for (const ScrollPlan& plan : plans)
                    for (const bool outside_first : {false, true}) {
                        WayBounds alone(caps, caps.strings.of(caps), shown, f.video, pairs);
                        ASSERT_EQ(after_plain.of_way(&plan, outside_first, SIZE_MAX),
                                  alone.of_way(&plan, outside_first, SIZE_MAX))
                            << f.what << ", cursor in row " << v.cursor_row << ", region " << v.region_top << " to "
                            << v.region_bottom << ", rows " << plan.top << " to " << plan.bottom << " by " << plan.shift
                            << (outside_first ? ", outside first" : "");
                    }
            }
            encode_frame(caps, model, f.video, f.cursor);
        }
    }
}

// One row changed, so that the frame goes out plainly: what the plain way's floor leaves
// out must be the same for a row of changed cells as for rows whose changes stand apart by
// cells in place, which are written over or stepped over, and rows that end shorter. A step
// of two digits is a byte more than the floor's shortest.
TEST(WayBounds, CellsInPlaceBetweenChangesCostWhatCrossingThemCan)
{
    struct Case {
        const char* wanted;
        size_t step_digits = 0;
    };
    const Case cases[] = {
        {"XXXXXXXXXXXXXXXXXXXX"}, {"XbXdXXXXXXXXXXXXXXXX"}, {"XbcXXXXXXXXXXXXXXXXX"}, {"XbcdXXXXXXXXXXXXXXXX"},
        {"XbcdeXXXXXXXXXXXXXXX"}, {"XbcdefXXXXXXXXXXXXXX"}, {"XbcdefghijklXXXXXXXX", 1}, {"XbXdeXghiXXXXXXXXXXX"},
        {"Xbcdefgh"}, {"X"}, {"Xb d"},
    };
    for (const ColourDepth depth : {ColourDepth::xterm256, ColourDepth::none}) {
        const TerminalCaps caps = ansi_caps(depth);
        size_t left_out = SIZE_MAX; // by the floor of the first case
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.wanted) + (depth == ColourDepth::none ? ", monochrome" : ""));
            TerminalModel model;
            encode_frame(caps, model, emulated::row_text_screen("abcdefghijklmnopqrstuvwxyz"), CursorState{});
            const VideoMemory v = emulated::row_text_screen(c.wanted);
            const size_t floor = lowest_floor(caps, model, v, true);
            const size_t sent = encode_frame(caps, model, v, CursorState{}).size();
            ASSERT_LE(floor, sent);
            if (left_out == SIZE_MAX)
                left_out = sent - floor;
            EXPECT_EQ(sent - floor, left_out + c.step_digits);
        }
    }
}

} // namespace
} // namespace octavo::terminal
