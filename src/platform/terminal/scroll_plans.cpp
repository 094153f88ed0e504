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

// A row as it looks: blanks differ only by their background (not on a monochrome terminal,
// where the attribute decides reverse video).
using RowLook = std::array<uint16_t, screen_cols>;

void look_of_row(ColourDepth depth, const VideoMemory& v, int row, RowLook& look)
{
    const Cell* cells = &v.cells[static_cast<size_t>(index_of(1, row))];
    const bool colours = depth != ColourDepth::none;
    for (int c = 0; c < screen_cols; ++c) {
        const Cell cell = cells[c];
        const bool blank = colours && (cell.ch == ' ' || cell.ch == 0);
        look[static_cast<size_t>(c)] = blank ? static_cast<uint16_t>(' ' | (cell.attr & 0x70) << 8)
                                             : static_cast<uint16_t>(cell.ch | cell.attr << 8);
    }
}

uint64_t row_hash(const RowLook& look)
{
    uint64_t h = 1469598103934665603ull;
    for (size_t w = 0; w < look.size(); w += 4) {
        uint64_t word = 0;
        std::memcpy(&word, &look[w], sizeof word);
        h = (h ^ word) * 1099511628211ull;
    }
    return h;
}

bool alike(const RowLook& a, const RowLook& b) { return std::memcmp(a.data(), b.data(), sizeof a) == 0; }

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
    std::array<RowLook, screen_rows + 1> shown_look, next_look;
    std::array<uint64_t, screen_rows + 1> shown_hash{}, next_hash{};
    std::array<bool, screen_rows + 1> shown_known{}, row_changed{};
    for (int row = 1; row <= screen_rows; ++row) {
        shown_known[row] = model.known[row - 1].all();
        look_of_row(caps.depth, model.cells, row, shown_look[row]);
        look_of_row(caps.depth, next, row, next_look[row]);
        shown_hash[row] = row_hash(shown_look[row]);
        next_hash[row] = row_hash(next_look[row]);
        row_changed[row] = !shown_known[row] || !alike(next_look[row], shown_look[row]);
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
                               next_hash[row] == shown_hash[from] && alike(next_look[row], shown_look[from]);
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
