// Scroll plans: where the terminal's own scrolling brings rows into place, and what it leaves.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/terminal/frame_encoder.h"
#include "platform/terminal/row_pairs.h"

namespace octavo::terminal {

struct ScrollPlan {
    int top = 0, bottom = 0; // the region, 1-based rows
    int shift = 0;           // > 0: rows move up by shift; < 0: down
    int gain = 0;            // changed rows it brings into place
};

struct ScrollPlans {
    std::array<ScrollPlan, 3> plan{};
    size_t count = 0;
    bool empty() const { return count == 0; }
    const ScrollPlan& front() const { return plan[0]; }
};

// Works out the hashes of `model`'s rows that are not kept from the frame before.
void hash_model_rows(TerminalModel& model, ColourDepth depth);

// The few scrolls most worth trying from what `model` shows towards the frame of `pairs`,
// best first; none where the terminal cannot scroll a region. The model's rows are hashed.
ScrollPlans scroll_candidates(const TerminalCaps& caps, const TerminalModel& model, RowPairs& pairs);

// `model` after the terminal carried out `plan`: rows moved within the region, the fresh
// ones blank in the attribute in force.
void follow_scroll(TerminalModel& model, const ScrollPlan& plan, bool erases_in_background);

} // namespace octavo::terminal
