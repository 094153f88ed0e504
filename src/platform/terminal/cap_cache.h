// The strings a terminal's frames are made of, each filled in once and kept: no frame calls
// tiparm, printf or the capability functions, and no pen switch is worked out twice.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "platform/terminal/terminal_caps.h"

namespace octavo::terminal {

class CapCache {
public:
    explicit CapCache(const TerminalCaps& caps);
    // Whether the capabilities still read as when the cache was made (tests change flags).
    bool made_for(const TerminalCaps& caps) const;

    // As the functions of TerminalCaps, 0-based; empty where the terminal lacks the capability.
    // A view stays valid as long as the cache lives.
    std::string_view cursor_address(int row, int col);
    std::string_view row_address(int row);
    std::string_view column_address(int col);
    std::string_view column_forward(int count);
    std::string_view scroll_region(int top, int bottom);
    std::string_view foreground(int colour);
    // The sizes of an address into the 0-based `row` at its first column (no shorter than
    // one into another column) and of its row address (0 where there is none).
    struct RowMoves {
        uint16_t address = 0, row_address = 0;
    };
    RowMoves moves_into_row(int row);
    std::string_view background(int colour);

    // Pen switches, keyed by everything they depend on; nullptr when not kept yet.
    struct Pen {
        std::string_view bytes;
        bool reversed = false;
    };
    const Pen* find_pen(uint32_t key) const;
    Pen keep_pen(uint32_t key, std::string bytes, bool reversed);

private:
    // An entry: bit 31 made, bits 8..30 the offset in a store, bits 0..7 the length.
    using Entry = uint32_t;
    // Strings in fixed chunks, so that views into them never move.
    class Store {
    public:
        Entry keep(std::string_view s);
        std::string_view view(Entry e) const;
        void clear();

    private:
        std::vector<std::unique_ptr<char[]>> chunks_;
        size_t used_in_chunk_ = 0;
    };
    template <typename Make> std::string_view lookup(Entry& e, Make&& make);

    const TerminalCaps& caps_;
    ColourDepth depth_;
    bool reverse_with_colour_;
    std::string reset_, bold_, blink_, reverse_, reverse_off_;
    Store strings_, pen_strings_;
    std::string oversized_, oversized_pen_; // strings too long to keep: made again each time

    std::array<Entry, screen_rows * screen_cols> cup_{};
    std::array<Entry, screen_rows> vpa_{};
    std::array<Entry, screen_cols> hpa_{}, cuf_{};
    std::array<Entry, screen_rows * screen_rows> csr_{};
    std::array<Entry, 256> fg_{}, bg_{};

    static constexpr size_t pen_slots = 256;
    struct PenSlot {
        uint32_t key = 0; // key + 1; 0: free
        Entry bytes = 0;
        bool reversed = false;
    };
    std::array<PenSlot, pen_slots> pens_{};
    mutable Pen found_;
    size_t pens_used_ = 0;
    std::array<RowMoves, screen_rows> into_row_{}; // address 0: not worked out yet
};

} // namespace octavo::terminal
