// The swapping executor's machine operations, straight to the platform.
#include "launcher/swap_system.h"

#include "platform/memory.h"
#include "platform/process.h"

namespace octavo {

// Passes the swapping executor's operations on to the platform layer; free_space needs its
// octavo:: prefix, as the bare name would find the member itself.
std::optional<uint64_t> SwapSystem::free_space(const std::string& directory) { return octavo::free_space(directory); }

std::optional<SwapFile> SwapSystem::create_file(const std::string& path) { return SwapFile::create_exclusive(path); }

bool SwapSystem::rewind(SwapFile& file) { return file.rewind(); }

bool SwapSystem::write(SwapFile& file, std::span<const uint8_t> chunk) { return file.write_all(chunk); }

bool SwapSystem::read(SwapFile& file, std::span<uint8_t> chunk) { return file.read_exact(chunk); }

// A failure here only cancels the run, since the heap is still in place; one in take_back_memory
// ends the process.
bool SwapSystem::give_back_memory(uint8_t* address, size_t size) { return give_back_region(address, size); }

bool SwapSystem::take_back_memory(uint8_t* address, size_t size) { return take_back_region(address, size); }

void SwapSystem::end_now(int exit_code) { end_process_now(exit_code); }

SwapSystem& machine_swap_system()
{
    // Made on the first call and shared by every executor that keeps the default.
    static SwapSystem machine;
    return machine;
}

} // namespace octavo
