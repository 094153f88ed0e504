// Rows drawn by one way of sending a frame, kept for the other ways: a row drawn over the
// same shown row, from the same cursor, pen and region, comes out in the same bytes.
#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace octavo::terminal {

// Where the cursor is, which pen is in force and which region is set as a row's drawing
// starts or ends.
struct DrawState {
    int row = -1, col = -1, attr = -1;
    bool reversed = false;
    int region_top = -1, region_bottom = -1;
    bool operator==(const DrawState&) const = default;
};

struct DrawnRow {
    int16_t source = 0;  // the shown row it was drawn over
    DrawState before;    // as the caller of find() compares it
    DrawState after;
    std::array<Cell, screen_cols> cells{};
    std::bitset<screen_cols> known;
    int16_t source_after = 0;
    bool shown = false;  // the row then shows what it should
    size_t bytes_at = 0, bytes_size = 0;
};

class DrawnRows {
public:
    void clear()
    {
        count_.fill(0);
        bytes_.clear();
    }
    // 1-based row.
    const DrawnRow* find(int row, int16_t source, const DrawState& before) const
    {
        const auto& kept = rows_[static_cast<size_t>(row - 1)];
        for (size_t i = 0; i < count_[static_cast<size_t>(row - 1)]; ++i)
            if (kept[i].source == source && kept[i].before == before)
                return &kept[i];
        return nullptr;
    }
    // Keeps the entry with its bytes; a row met in many ways keeps only the first few.
    DrawnRow* keep(int row, std::string_view bytes)
    {
        uint8_t& n = count_[static_cast<size_t>(row - 1)];
        if (n == per_row)
            return nullptr;
        DrawnRow& e = rows_[static_cast<size_t>(row - 1)][n++];
        e.bytes_at = bytes_.size();
        e.bytes_size = bytes.size();
        bytes_.append(bytes);
        return &e;
    }
    std::string_view bytes(const DrawnRow& e) const { return std::string_view(bytes_).substr(e.bytes_at, e.bytes_size); }

private:
    static constexpr size_t per_row = 6;
    std::array<std::array<DrawnRow, per_row>, screen_rows> rows_{};
    std::array<uint8_t, screen_rows> count_{};
    std::string bytes_;
};

} // namespace octavo::terminal
