// Scroll plans: finding the scrolls that save redrawing rows, and the model after one.
#include "platform/terminal/scroll_plans.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>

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

const Cell* row_cells(const VideoMemory& v, int row) { return &v.cells[static_cast<size_t>(index_of(1, row))]; }

bool rows_look_alike(ColourDepth depth, const VideoMemory& a, int row_a, const VideoMemory& b, int row_b)
{
    const Cell* x = row_cells(a, row_a);
    const Cell* y = row_cells(b, row_b);
    if (std::memcmp(x, y, screen_cols * sizeof(Cell)) == 0)
        return true;
    for (int c = 0; c < screen_cols; ++c)
        if (look_key(depth, x[c]) != look_key(depth, y[c]))
            return false;
    return true;
}

// Four lanes, so that the multiplications do not wait on one another.
uint64_t row_hash(ColourDepth depth, const VideoMemory& v, int row)
{
    const Cell* cells = row_cells(v, row);
    std::array<uint64_t, 4> h{1469598103934665603ull, 7, 11, 13};
    for (int c = 0; c < screen_cols; c += 4)
        for (int k = 0; k < 4; ++k)
            h[k] = (h[k] ^ look_key(depth, cells[c + k])) * 1099511628211ull;
    return h[0] ^ (h[1] * 3) ^ (h[2] * 5) ^ (h[3] * 9);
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
        shown_known[row] = model.known[row - 1].all();
        shown_hash[row] = row_hash(caps.depth, model.cells, row);
        next_hash[row] = row_hash(caps.depth, next, row);
        row_changed[row] = !shown_known[row] || !rows_look_alike(caps.depth, next, row, model.cells, row);
    }
    struct Scored {
        ScrollPlan plan;
        int gain;
    };
    std::array<Scored, 2 * screen_rows> scored{};
    size_t scored_count = 0;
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
                p.gain = gain;
                best = {p, gain};
            }
            run_start = 0;
        }
        if (best.gain > 0)
            scored[scored_count++] = best;
    }
    std::sort(scored.begin(), scored.begin() + static_cast<std::ptrdiff_t>(scored_count),
                     [](const Scored& a, const Scored& b) { return a.gain > b.gain; });
    for (size_t i = 0; i < scored_count && i < 3; ++i)
        plans.push_back(scored[i].plan);
    return plans;
}

void follow_scroll(TerminalModel& model, const ScrollPlan& plan, bool erases_in_background)
{
    const int n = std::abs(plan.shift);
    const auto row_span = [&](int row) { return model.cells.cells.begin() + index_of(1, row); };
    const Cell blank{' ', static_cast<uint8_t>(model.attr)};
    const auto clear_row = [&](int row) {
        std::fill_n(row_span(row), screen_cols, blank);
        if (erases_in_background)
            model.known[row - 1].set();
        else
            model.known[row - 1].reset();
    };
    if (plan.shift > 0) {
        for (int row = plan.top; row <= plan.bottom - n; ++row) {
            std::copy_n(row_span(row + n), screen_cols, row_span(row));
            model.known[row - 1] = model.known[row + n - 1];
        }
        for (int row = plan.bottom - n + 1; row <= plan.bottom; ++row)
            clear_row(row);
    } else {
        for (int row = plan.bottom; row >= plan.top + n; --row) {
            std::copy_n(row_span(row - n), screen_cols, row_span(row));
            model.known[row - 1] = model.known[row - n - 1];
        }
        for (int row = plan.top; row < plan.top + n; ++row)
            clear_row(row);
    }
}

} // namespace octavo::terminal
