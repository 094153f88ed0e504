// Expanded memory inside the reader's own process: pages of 16384 bytes, reached through
// a page frame, as the swapping executor uses them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace octavo {

class ExpandedMemory {
public:
    static constexpr size_t page_size = 16384;
    static constexpr int physical_pages = 4;

    explicit ExpandedMemory(size_t total_pages) : total_pages_(total_pages) {}

    static size_t pages_for(size_t bytes) { return (bytes + page_size - 1) / page_size; }
    size_t free_pages() const;
    // Start of the page frame: physical page p lies p * page_size bytes further on.
    uint8_t* page_frame() { return frame_.data(); }

    // A handle for `pages` logical pages; nothing when that many are not free.
    std::optional<uint16_t> allocate(size_t pages);
    size_t pages_of(uint16_t handle) const;
    // Puts logical page `logical` of the handle into physical page `physical`; what the
    // frame held for the page mapped there before goes back into that page.
    bool map(uint16_t handle, size_t logical, int physical);
    // One saved mapping per handle, as the driver keeps it.
    bool save_page_map(uint16_t handle);
    bool restore_page_map(uint16_t handle);
    bool release(uint16_t handle);

private:
    struct Mapping {
        uint16_t handle;
        size_t logical;
    };
    using FrameMap = std::array<std::optional<Mapping>, physical_pages>;
    struct Allocation {
        std::vector<std::vector<uint8_t>> pages;
        std::optional<FrameMap> saved_map;
    };

    uint8_t* physical(int p) { return frame_.data() + static_cast<size_t>(p) * page_size; }
    void write_back(int p);
    void bring_in(int p, const std::optional<Mapping>& m);

    size_t total_pages_;
    uint16_t next_handle_ = 1;
    std::map<uint16_t, Allocation> allocations_;
    FrameMap mapped_{};
    std::vector<uint8_t> frame_ = std::vector<uint8_t>(physical_pages * page_size);
};

} // namespace octavo
