// The memory region behind the reader's heap: mapped once, released and mapped again
// at the same address by the swapping executor.
#pragma once

#include <cstddef>
#include <cstdint>

namespace octavo {

// Maps `size` bytes of zeroed read-write memory; nullptr when the system refuses.
uint8_t* map_region(size_t size);
// Maps `size` bytes again at exactly `address` (after release_region); false on failure.
bool map_region_at(uint8_t* address, size_t size);
// False when the system refuses (the memory then stays mapped).
bool release_region(uint8_t* address, size_t size);

} // namespace octavo
