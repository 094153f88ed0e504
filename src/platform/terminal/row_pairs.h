// The rows of a frame to come: what the encoder asks of each, found once, and how each
// looks beside the rows the terminal shows, which the scroll plans, the floors and the ways
// all ask, each pair compared once a frame.
#pragma once

#include <array>
#include <cstdint>

#include "platform/terminal/frame_encoder.h"
#include "platform/terminal/row_looks.h"

namespace octavo::terminal {

// The look hashes of the rows of a frame to come, by 0-based row.
using RowHashes = std::array<uint64_t, screen_rows>;

class RowPairs {
public:
    // `model`'s rows must be hashed already (hash_model_rows); the frame's are hashed here.
    RowPairs(const TerminalModel& model, const VideoMemory& next, bool colours);
    const RowHashes& next_hashes() const { return next_hash_; }
    // The model's rows whose every cell the terminal surely shows, bit r - 1 for row r.
    uint32_t fully_known() const { return fully_known_; }
    // Of the 1-based row of the frame: its glyphs that are not blank, where its blank tail
    // starts, the attribute of all its cells (-1 where they differ).
    CellMask glyphs(int row) { return shape(row).glyphs; }
    int tail_from(int row) { return shape(row).tail_from; }
    int attr(int row) { return shape(row).attr; }
    // Whether the 1-based `row` of the frame looks, cell by cell, like the 0-based `source`
    // row of the model, every cell of which the terminal surely shows.
    bool alike(int row, int source)
    {
        const size_t r = static_cast<size_t>(row - 1);
        const uint32_t bit = 1u << source;
        if ((compared_[r] & bit) == 0)
            compare(row, source);
        return (alike_[r] & bit) != 0;
    }
    // The columns where the 1-based `row` of the frame looks other than the 0-based `source`
    // row of the model.
    CellMask changes(int row, int source);

private:
    void compare(int row, int source);
    // Worked out the first time a row is asked: a frame that scrolls asks of a few rows.
    const RowShape& shape(int row)
    {
        const size_t r = static_cast<size_t>(row - 1);
        if ((shaped_ & 1u << r) == 0) {
            shape_[r] = row_shape(&next_.at(1, row));
            shaped_ |= 1u << r;
        }
        return shape_[r];
    }

    const TerminalModel& model_;
    const VideoMemory& next_;
    bool colours_;
    RowHashes next_hash_;
    std::array<RowShape, screen_rows> shape_;
    uint32_t shaped_ = 0;
    uint32_t fully_known_ = 0; // the model's rows whose every cell is known, a bit a row
    // By 0-based row of the frame, a bit per source: compared, and found alike.
    std::array<uint32_t, screen_rows> compared_{}, alike_{};
    // A mask as kept in the table below, left unset until it is worked out.
    struct KeptMask {
        uint64_t low, high;
    };
    // [row][source]: 1 + where in `changes_` that pair's changes are; 0: not kept.
    std::array<std::array<uint8_t, screen_rows>, screen_rows> change_slot_{};
    std::array<KeptMask, 64> changes_;
    size_t changes_kept_ = 0;
};

} // namespace octavo::terminal
