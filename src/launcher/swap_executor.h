// The swapping executor: the reader's heap written out while a child program runs.
#pragma once

#include <cstdint>
#include <string>

namespace octavo {

struct Reader;

struct SwapExecutor {
    int32_t swap_size = 0;
    bool ems_active = false;
    bool disk_active = false;
    std::string swap_file_name;
};

void install_swap_executor(Reader& r);

} // namespace octavo
