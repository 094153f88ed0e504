// First-fit allocation inside one region of memory.
#include "base/heap.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "base/run_time_error.h"

namespace octavo {

// Hands out blocks of one region, lowest fitting gap first. used_ is the only record: it maps
// offsets to rounded lengths in address order, and whatever lies between its entries is free.
// Releasing a block just erases its entry, so neighbouring gaps merge by themselves.
std::span<uint8_t> Heap::allocate(size_t size)
{
    // Size 0 still takes 16 bytes, so no two blocks share an offset; size 17 takes 32.
    const size_t rounded = size == 0 ? granule : (size + granule - 1) / granule * granule;
    size_t candidate = 0;
    for (const auto& [offset, length] : used_) {
        if (offset - candidate >= rounded)
            break;
        candidate = offset + length;
    }
    if (candidate + rounded > size_)
        raise_run_time_error(error_code::heap_overflow);
    used_[candidate] = rounded;
    const size_t end = candidate + rounded;
    // Old data can lie only below zero_from_: with zero_from_ at 64, a 32-byte block at 48 clears
    // 48..63.
    if (candidate < zero_from_)
        std::memset(base_ + candidate, 0, std::min(end, zero_from_) - candidate);
    zero_from_ = std::max(zero_from_, end);
    return {base_ + candidate, size};
}

void Heap::release(std::span<uint8_t> block)
{
    const auto offset = static_cast<size_t>(block.data() - base_);
    if (used_.erase(offset) == 0)
        throw std::logic_error("heap: release of a block that is not in use");
}

size_t Heap::largest_free_block() const
{
    size_t largest = 0;
    size_t candidate = 0;
    for (const auto& [offset, length] : used_) {
        largest = std::max(largest, offset - candidate);
        candidate = offset + length;
    }
    return std::max(largest, size_ - candidate);
}

uint8_t* Heap::top() const
{
    if (used_.empty())
        return base_;
    const auto& [offset, length] = *used_.rbegin();
    return base_ + offset + length;
}

size_t Heap::bytes_in_use() const
{
    size_t total = 0;
    for (const auto& [offset, length] : used_)
        total += length;
    return total;
}

} // namespace octavo
