/*
 * Works out how a frame's rows look beside the rows the terminal shows, and keeps the answers for
 * as long as the frame is being encoded. The constructor hashes the frame's rows up front; pairs
 * are compared only when asked for, hashes before cells. Both screens are held by reference, so
 * kept answers go stale if either one changes.
 */
#include "platform/terminal/row_pairs.h"

#include "platform/terminal/row_looks.h"

namespace octavo::terminal {

static_assert(screen_rows <= 32, "a row's sources are one 32-bit mask");

RowPairs::RowPairs(const TerminalModel& model, const VideoMemory& next, bool colours)
    : model_(model), next_(next), colours_(colours)
{
    for (int row = 1; row <= screen_rows; ++row) {
        const size_t r = static_cast<size_t>(row - 1);
        next_hash_[r] = look_hash(&next.at(1, row), colours);
        if (model.known[r].all())
            fully_known_ |= 1u << (row - 1);
    }
}

void RowPairs::compare(int row, int source)
{
    const size_t r = static_cast<size_t>(row - 1), s = static_cast<size_t>(source);
    const uint32_t bit = 1u << s;
    compared_[r] |= bit;
    // Rows that look alike hash alike: most pairs are told apart by their hashes alone.
    if ((fully_known_ & bit) != 0 && model_.row_hash[s] == next_hash_[r] &&
        rows_look_alike(&model_.cells.at(1, source + 1), &next_.at(1, row), colours_))
        alike_[r] |= bit;
}

CellMask RowPairs::changes(int row, int source)
{
    uint8_t& slot = change_slot_[static_cast<size_t>(row - 1)][static_cast<size_t>(source)];
    if (slot != 0) {
        const KeptMask& kept = changes_[slot - 1u];
        return CellMask{kept.low, kept.high};
    }
    const CellMask changed = changed_cells(&model_.cells.at(1, source + 1), &next_.at(1, row), colours_);
    // Once the table is full, a further pair is worked out again at each call, with the same
    // result, so filling it costs time but never correctness.
    if (changes_kept_ < changes_.size()) {
        changes_[changes_kept_++] = KeptMask{changed.low, changed.high};
        slot = static_cast<uint8_t>(changes_kept_);
    }
    return changed;
}

} // namespace octavo::terminal
