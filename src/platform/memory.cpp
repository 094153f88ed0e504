// Anonymous mappings for the reader's heap.
#include "platform/memory.h"

#include "base/run_time_error.h"

#include <sys/mman.h>
#include <unistd.h>

#include <vector>

namespace octavo {

uint8_t* map_region(size_t size)
{
    void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return p == MAP_FAILED ? nullptr : static_cast<uint8_t*>(p);
}

bool release_region(uint8_t* address, size_t size) { return munmap(address, size) == 0; }

MappedRegion::MappedRegion(size_t size) : address_(map_region(size)), size_(size)
{
    if (!address_)
        raise_run_time_error(error_code::heap_overflow);
}

MappedRegion::~MappedRegion() { release_region(address_, size_); }

bool give_back_region(uint8_t* address, size_t size)
{
    // A fresh inaccessible mapping in place of the old one: its pages are freed at once,
    // and a plain munmap would leave a hole that the next mmap anywhere might fill.
    void* p = mmap(address, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED | MAP_NORESERVE, -1, 0);
    return p == address;
}

bool take_back_region(uint8_t* address, size_t size)
{
    // MAP_FIXED replaces only the reservation made above: the addresses are ours.
    void* p = mmap(address, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
    return p == address;
}

size_t resident_bytes(const uint8_t* address, size_t size)
{
    const auto page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    std::vector<unsigned char> pages((size + page - 1) / page);
    if (mincore(const_cast<uint8_t*>(address), size, pages.data()) != 0)
        return 0;
    size_t resident = 0;
    for (const unsigned char p : pages)
        resident += (p & 1) != 0 ? page : 0;
    return resident;
}

} // namespace octavo
