// Scroll plans: finding the scrolls that save redrawing rows, and the model after one.
#include "platform/terminal/scroll_plans.h"

#include <algorithm>
#include <bit>
#include <cstdlib>

#include "platform/terminal/frame_cells.h"
#include "platform/terminal/row_looks.h"

namespace octavo::terminal {

void hash_model_rows(TerminalModel& model, ColourDepth depth)
{
    const bool colours = colours_of(depth);
    // A blank's look depends on whether colours are used, so hashes made the other way can't be
    // compared with the frame's. Zeroing them makes the loop below hash every row again; otherwise
    // only rows whose hash was cleared are done.
    if (model.hashed_in_colour != colours) {
        model.row_hash.fill(0);
        model.hashed_in_colour = colours;
    }
    for (int row = 1; row <= screen_rows; ++row)
        if (model.row_hash[row - 1] == 0)
            model.row_hash[row - 1] = look_hash(&model.cells.at(1, row), colours);
}

// For each shift, the longest run of rows that the shift would bring into place, kept when
// it saves redrawing at least one changed row.
ScrollPlans scroll_candidates(const TerminalCaps& caps, const TerminalModel& model, RowPairs& pairs)
{
    ScrollPlans plans;
    // Without a region a scroll would move the whole terminal, whatever its size.
    if (caps.scroll_forward.empty() || caps.scroll_reverse.empty() || !caps.scroll_region)
        return plans;
    static_assert(screen_rows <= 32, "a row set is one 32-bit mask");
    const uint32_t shown_known = pairs.fully_known();
    uint32_t changed = 0;
    // The shown rows by hash, in a small open table: each row of `next` then meets only the
    // rows that may look like it.
    constexpr size_t slots = 64;
    static_assert(slots >= 2 * screen_rows, "the table stays at most half full");
    std::array<uint64_t, slots> slot_hash{};
    std::array<uint32_t, slots> slot_rows{};
    // Probes onward until it meets the hash or a free slot. Zero can mark a free slot because
    // look_hash never gives it, and a table at most half full ensures the search ends. Rows with
    // equal hashes share one slot, each as a bit in slot_rows.
    const auto slot_of = [&](uint64_t hash) {
        size_t i = static_cast<size_t>(hash ^ hash >> 29) % slots;
        while (slot_hash[i] != 0 && slot_hash[i] != hash)
            i = (i + 1) % slots;
        return i;
    };
    // Only rows known in every cell can be sources: moving a doubtful row would leave its new
    // place just as doubtful.
    for (uint32_t known = shown_known; known != 0; known &= known - 1) {
        const int from = std::countr_zero(known) + 1;
        const size_t i = slot_of(model.row_hash[static_cast<size_t>(from - 1)]);
        slot_hash[i] = model.row_hash[static_cast<size_t>(from - 1)];
        slot_rows[i] |= 1u << (from - 1);
    }
    // `lands[s + rows]`: the rows of `next` that shift s brings from a row shown alike.
    std::array<uint32_t, 2 * screen_rows> lands{};
    for (int row = 1; row <= screen_rows; ++row) {
        const uint64_t hash = pairs.next_hashes()[static_cast<size_t>(row - 1)];
        bool in_place = false;
        for (uint32_t alike = slot_rows[slot_of(hash)]; alike != 0; alike &= alike - 1) {
            const int from = std::countr_zero(alike) + 1;
            if (!pairs.alike(row, from - 1))
                continue;
            // A frame row 5 that looks like shown row 6 gives shift 1, so a positive shift moves
            // rows up. Identical rows can set bits under several shifts, even for a row already in
            // place.
            if (from == row)
                in_place = true;
            else
                lands[static_cast<size_t>(from - row + screen_rows)] |= 1u << (row - 1);
        }
        if (!in_place)
            changed |= 1u << (row - 1);
    }
    struct Scored {
        ScrollPlan plan;
        int gain;
    };
    std::array<Scored, 2 * screen_rows> scored{};
    size_t scored_count = 0;
    for (int shift = -(screen_rows - 1); shift <= screen_rows - 1; ++shift) {
        uint32_t rows = shift == 0 ? 0 : lands[static_cast<size_t>(shift + screen_rows)];
        Scored best{{}, 0};
        // Takes the runs of set bits from the lowest up: rows 0b1101110 gives start 1, length 3
        // and run 0b1110, leaving 0b1100000. The test for 32 avoids shifting by the full width,
        // which is undefined.
        while (rows != 0) {
            const int start = std::countr_zero(rows);
            const int length = std::countr_one(rows >> start);
            const uint32_t run = (length >= 32 ? ~0u : (1u << length) - 1) << start;
            rows &= ~run;
            int gain = 0;
            for (uint32_t in_run = run & changed; in_run != 0; in_run &= in_run - 1)
                ++gain;
            // Runs compete by the changed rows they put right, not by length, and on a tie the
            // topmost stays.
            if (gain > best.gain) {
                const int run_start = start + 1, run_end = start + length;
                ScrollPlan p;
                p.shift = shift;
                // The region must span both where the rows come from and where they land. For run
                // 5 to 10, shift 1 gives region 5 to 11, and shift -1 gives 4 to 10.
                p.top = shift > 0 ? run_start : run_start + shift;
                p.bottom = shift > 0 ? run_end + shift : run_end;
                p.gain = gain;
                best = {p, gain};
            }
        }
        if (best.gain > 0)
            scored[scored_count++] = best;
    }
    // Best gains first, because the loop below drops whatever doesn't fit in the plans.
    std::sort(scored.begin(), scored.begin() + static_cast<std::ptrdiff_t>(scored_count),
              [](const Scored& a, const Scored& b) { return a.gain > b.gain; });
    for (size_t i = 0; i < scored_count && i < plans.plan.size(); ++i)
        plans.plan[plans.count++] = scored[i].plan;
    return plans;
}

// Changes only the model, to match a terminal that has carried out the plan. A RowPairs built on
// this model beforehand no longer describes it.
void follow_scroll(TerminalModel& model, const ScrollPlan& plan, bool erases_in_background)
{
    const int n = std::abs(plan.shift);
    const auto row_span = [&](int row) { return model.cells.cells.begin() + index_of(1, row); };
    const Cell blank{' ', static_cast<uint8_t>(model.attr)};
    const auto clear_row = [&](int row) {
        std::fill_n(row_span(row), screen_cols, blank);
        // Where the terminal doesn't erase in the current background, the colour of the uncovered
        // cells is uncertain, so none of them counts as known.
        if (erases_in_background)
            model.known[row - 1].set();
        else
            model.known[row - 1].reset();
        model.row_hash[row - 1] = 0;
    };
    // Source and target rows overlap, so the copying order matters: moving up starts at the top
    // and moving down at the bottom, so that each row is read before it is overwritten. Known
    // flags and hashes travel with their cells, which saves hashing the moved rows again.
    if (plan.shift > 0) {
        for (int row = plan.top; row <= plan.bottom - n; ++row) {
            std::copy_n(row_span(row + n), screen_cols, row_span(row));
            model.known[row - 1] = model.known[row + n - 1];
            model.row_hash[row - 1] = model.row_hash[row + n - 1];
        }
        for (int row = plan.bottom - n + 1; row <= plan.bottom; ++row)
            clear_row(row);
    } else {
        for (int row = plan.bottom; row >= plan.top + n; --row) {
            std::copy_n(row_span(row - n), screen_cols, row_span(row));
            model.known[row - 1] = model.known[row - n - 1];
            model.row_hash[row - 1] = model.row_hash[row - n - 1];
        }
        for (int row = plan.top; row < plan.top + n; ++row)
            clear_row(row);
    }
}

} // namespace octavo::terminal
