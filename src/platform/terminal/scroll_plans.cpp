// Scroll plans: finding the scrolls that save redrawing rows, and the model after one.
#include "platform/terminal/scroll_plans.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>

#include "platform/terminal/frame_cells.h"

namespace octavo::terminal {

namespace {

// A cell as it looks: blanks differ only by their background (not on a monochrome terminal,
// where the attribute decides reverse video).
uint16_t look_key(ColourDepth depth, const Cell& cell)
{
    if (depth != ColourDepth::none && is_blank(cell.ch))
        return static_cast<uint16_t>(' ' | (cell.attr & 0x70) << 8);
    return static_cast<uint16_t>(cell.ch | cell.attr << 8);
}

bool rows_look_alike(ColourDepth depth, const VideoMemory& a, int row_a, const VideoMemory& b, int row_b)
{
    for (int c = 1; c <= screen_cols; ++c)
        if (look_key(depth, a.at(c, row_a)) != look_key(depth, b.at(c, row_b)))
            return false;
    return true;
}

uint64_t row_hash(ColourDepth depth, const VideoMemory& v, int row)
{
    uint64_t h = 1469598103934665603ull;
    for (int c = 1; c <= screen_cols; ++c)
        h = (h ^ look_key(depth, v.at(c, row))) * 1099511628211ull;
    return h;
}

} // namespace

// For each shift, the longest run of rows that the shift would bring into place, kept when
// it saves redrawing at least one changed row.
std::vector<ScrollPlan> scroll_candidates(const TerminalCaps& caps, const TerminalModel& model,
                                          const VideoMemory& next)
{
    std::vector<ScrollPlan> plans;
    // Without a region a scroll would move the whole terminal, whatever its size.
    if (caps.scroll_forward.empty() || caps.scroll_reverse.empty() || !caps.scroll_region)
        return plans;
    std::array<uint64_t, screen_rows + 1> shown_hash{}, next_hash{};
    std::array<bool, screen_rows + 1> shown_known{}, row_changed{};
    for (int row = 1; row <= screen_rows; ++row) {
        shown_known[row] = true;
        for (int c = 1; c <= screen_cols; ++c)
            shown_known[row] = shown_known[row] && model.known[index_of(c, row)];
        shown_hash[row] = row_hash(caps.depth, model.cells, row);
        next_hash[row] = row_hash(caps.depth, next, row);
        row_changed[row] = !shown_known[row] || !rows_look_alike(caps.depth, next, row, model.cells, row);
    }
    struct Scored {
        ScrollPlan plan;
        int gain;
    };
    std::vector<Scored> scored;
    for (int shift = -(screen_rows - 1); shift <= screen_rows - 1; ++shift) {
        if (shift == 0)
            continue;
        Scored best{{}, 0};
        int run_start = 0, gain = 0;
        for (int row = 1; row <= screen_rows + 1; ++row) {
            const int from = row + shift;
            const bool match = row <= screen_rows && from >= 1 && from <= screen_rows && shown_known[from] &&
                               next_hash[row] == shown_hash[from] &&
                               rows_look_alike(caps.depth, next, row, model.cells, from);
            if (match) {
                if (run_start == 0)
                    run_start = row, gain = 0;
                gain += row_changed[row] ? 1 : 0;
                continue;
            }
            if (run_start != 0 && gain > best.gain) {
                const int run_end = row - 1;
                ScrollPlan p;
                p.shift = shift;
                p.top = shift > 0 ? run_start : run_start + shift;
                p.bottom = shift > 0 ? run_end + shift : run_end;
                best = {p, gain};
            }
            run_start = 0;
        }
        if (best.gain > 0)
            scored.push_back(best);
    }
    std::sort(scored.begin(), scored.end(), [](const Scored& a, const Scored& b) { return a.gain > b.gain; });
    for (size_t i = 0; i < scored.size() && i < 3; ++i)
        plans.push_back(scored[i].plan);
    return plans;
}

void follow_scroll(TerminalModel& model, const ScrollPlan& plan, bool erases_in_background)
{
    const int n = std::abs(plan.shift);
    const auto row_span = [&](int row) { return model.cells.cells.begin() + index_of(1, row); };
    const Cell blank{' ', static_cast<uint8_t>(model.attr)};
    if (plan.shift > 0) {
        for (int row = plan.top; row <= plan.bottom - n; ++row) {
            std::copy_n(row_span(row + n), screen_cols, row_span(row));
            for (int c = 1; c <= screen_cols; ++c)
                model.known[index_of(c, row)] = model.known[index_of(c, row + n)];
        }
        for (int row = plan.bottom - n + 1; row <= plan.bottom; ++row)
            for (int c = 1; c <= screen_cols; ++c) {
                model.cells.at(c, row) = blank;
                model.known[index_of(c, row)] = erases_in_background;
            }
    } else {
        for (int row = plan.bottom; row >= plan.top + n; --row) {
            std::copy_n(row_span(row - n), screen_cols, row_span(row));
            for (int c = 1; c <= screen_cols; ++c)
                model.known[index_of(c, row)] = model.known[index_of(c, row - n)];
        }
        for (int row = plan.top; row < plan.top + n; ++row)
            for (int c = 1; c <= screen_cols; ++c) {
                model.cells.at(c, row) = blank;
                model.known[index_of(c, row)] = erases_in_background;
            }
    }
}

} // namespace octavo::terminal
