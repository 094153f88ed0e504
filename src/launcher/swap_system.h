// What the swapping executor asks of the machine, in one place so that a test can make
// any step fail.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/swap_file.h"

namespace octavo {

class SwapSystem {
public:
    virtual ~SwapSystem() = default;

    virtual std::optional<uint64_t> free_space(const std::string& directory);
    virtual std::optional<SwapFile> create_file(const std::string& path);
    virtual bool rewind(SwapFile& file);
    virtual bool write(SwapFile& file, std::span<const uint8_t> chunk);
    virtual bool read(SwapFile& file, std::span<uint8_t> chunk);
    // The heap's memory given back, its addresses kept, and taken again at the very same place.
    virtual bool give_back_memory(uint8_t* address, size_t size);
    virtual bool take_back_memory(uint8_t* address, size_t size);
    // The image cannot come back: end at once, with no clean-up at all.
    [[noreturn]] virtual void end_now(int exit_code);
};

// The machine itself.
SwapSystem& machine_swap_system();

} // namespace octavo
