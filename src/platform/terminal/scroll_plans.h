// Scroll plans: where the terminal's own scrolling brings rows into place, and what it leaves.
#pragma once

#include <vector>

#include "platform/terminal/frame_encoder.h"

namespace octavo::terminal {

struct ScrollPlan {
    int top = 0, bottom = 0; // the region, 1-based rows
    int shift = 0;           // > 0: rows move up by shift; < 0: down
    int gain = 0;            // changed rows it brings into place
};

// The few scrolls most worth trying from what `model` shows towards `next`, best first;
// none where the terminal cannot scroll a region.
std::vector<ScrollPlan> scroll_candidates(const TerminalCaps& caps, const TerminalModel& model,
                                          const VideoMemory& next);

// `model` after the terminal carried out `plan`: rows moved within the region, the fresh
// ones blank in the attribute in force.
void follow_scroll(TerminalModel& model, const ScrollPlan& plan, bool erases_in_background);

} // namespace octavo::terminal
