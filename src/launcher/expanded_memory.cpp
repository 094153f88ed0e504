// The in-process expanded memory: a fixed frame of four physical pages that logical pages
// are copied into and out of as they are mapped.
#include "launcher/expanded_memory.h"

#include <algorithm>
#include <cstring>

namespace octavo {

// Keeps each handle's pages in their own buffers and copies them through the frame, so a write to
// the frame reaches its page only when that physical page is next mapped or restored. Both paths
// go through bring_in, which stores the old page before loading the new one. The free count is
// worked out from the live allocations each time.
size_t ExpandedMemory::free_pages() const
{
    size_t used = 0;
    for (const auto& [handle, a] : allocations_)
        used += a.pages.size();
    return total_pages_ - used;
}

std::optional<uint16_t> ExpandedMemory::allocate(size_t pages)
{
    if (pages == 0 || pages > free_pages() || allocations_.size() >= 0xFFFE)
        return std::nullopt;
    // The counter wraps from 65535 to 0, which is not given out, and may meet handles still in
    // use. The limit on allocations above leaves a free number, so the search ends.
    while (next_handle_ == 0 || allocations_.contains(next_handle_))
        ++next_handle_;
    const uint16_t handle = next_handle_++;
    allocations_[handle].pages.assign(pages, std::vector<uint8_t>(page_size));
    return handle;
}

size_t ExpandedMemory::pages_of(uint16_t handle) const
{
    const auto it = allocations_.find(handle);
    return it == allocations_.end() ? 0 : it->second.pages.size();
}

void ExpandedMemory::write_back(int p)
{
    if (!mapped_[p])
        return;
    auto& page = allocations_.at(mapped_[p]->handle).pages.at(mapped_[p]->logical);
    std::memcpy(page.data(), physical(p), page_size);
}

void ExpandedMemory::bring_in(int p, const std::optional<Mapping>& m)
{
    // This must precede the change of mapped_, which tells write_back where the frame's bytes
    // belong.
    write_back(p);
    mapped_[p] = m;
    if (m)
        std::memcpy(physical(p), allocations_.at(m->handle).pages.at(m->logical).data(), page_size);
}

bool ExpandedMemory::map(uint16_t handle, size_t logical, int physical_page)
{
    // An unknown handle has 0 pages, so this refuses it for every logical page.
    if (physical_page < 0 || physical_page >= physical_pages || logical >= pages_of(handle))
        return false;
    bring_in(physical_page, Mapping{handle, logical});
    return true;
}

bool ExpandedMemory::save_page_map(uint16_t handle)
{
    const auto it = allocations_.find(handle);
    if (it == allocations_.end() || it->second.saved_map)
        return false;
    it->second.saved_map = mapped_;
    return true;
}

bool ExpandedMemory::restore_page_map(uint16_t handle)
{
    const auto it = allocations_.find(handle);
    if (it == allocations_.end() || !it->second.saved_map)
        return false;
    // A copy, because the reset on the next line destroys the saved map; after it the handle can
    // save again.
    const FrameMap saved = *it->second.saved_map;
    it->second.saved_map.reset();
    for (int p = 0; p < physical_pages; ++p) {
        // A page released since the save cannot come back: the frame keeps nothing there.
        const bool alive = saved[p] && allocations_.contains(saved[p]->handle);
        bring_in(p, alive ? saved[p] : std::nullopt);
    }
    return true;
}

bool ExpandedMemory::release(uint16_t handle)
{
    const auto it = allocations_.find(handle);
    if (it == allocations_.end())
        return false;
    // Unmapped before the erase, or a later write_back would look up a handle that is gone and
    // at() would throw.
    for (auto& m : mapped_)
        if (m && m->handle == handle)
            m.reset();
    allocations_.erase(it);
    return true;
}

} // namespace octavo
