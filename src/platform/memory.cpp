// Anonymous mappings for the reader's heap.
#include "platform/memory.h"

#include <sys/mman.h>

namespace octavo {

uint8_t* map_region(size_t size)
{
    void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return p == MAP_FAILED ? nullptr : static_cast<uint8_t*>(p);
}

bool map_region_at(uint8_t* address, size_t size)
{
    // MAP_FIXED_NOREPLACE: never clobber a mapping someone else made meanwhile.
    void* p = mmap(address, size, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
    if (p == MAP_FAILED)
        return false;
    if (p != address) {
        munmap(p, size);
        return false;
    }
    return true;
}

bool release_region(uint8_t* address, size_t size) { return munmap(address, size) == 0; }

} // namespace octavo
