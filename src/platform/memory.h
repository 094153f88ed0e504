// The memory region behind the reader's heap: mapped once; while the swapping executor runs
// a program, its pages are given back and taken again at the addresses it keeps reserved.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace octavo {

// Maps `size` bytes of zeroed read-write memory; nullptr when the system refuses.
uint8_t* map_region(size_t size);
// False when the system refuses (the memory then stays mapped).
bool release_region(uint8_t* address, size_t size);

// The pages of a mapped region go back to the system while its addresses stay reserved
// (no access), so that no other mapping can take them before take_back_region.
bool give_back_region(uint8_t* address, size_t size);
// Zeroed read-write memory at the region's reserved addresses again; false on failure.
bool take_back_region(uint8_t* address, size_t size);
// Bytes of the region that are in memory now, in whole pages.
size_t resident_bytes(const uint8_t* address, size_t size);

// A region mapped for its owner's whole life (the heap's memory), unmapped when it goes.
class MappedRegion {
public:
    // Run-time error 203 when the system refuses the memory.
    explicit MappedRegion(size_t size);
    ~MappedRegion();
    MappedRegion(const MappedRegion&) = delete;
    MappedRegion& operator=(const MappedRegion&) = delete;

    std::span<uint8_t> bytes() const { return {address_, size_}; }

private:
    uint8_t* address_;
    size_t size_;
};

} // namespace octavo
