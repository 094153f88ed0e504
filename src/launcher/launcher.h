// The program launcher: the one way to run a command line that a book names.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace octavo {

struct Reader;

// The three swapping hooks, bound by the main line to the swapping executor.
struct SwapHooks {
    std::function<bool(uint8_t* heap_top, const std::string& swap_file_name)> swap_prepare;
    std::function<int(const std::string& program_path, const std::string& arguments)> swap_exec;
    std::function<void()> swap_release;
};

void run_program(Reader& r, std::string command);

} // namespace octavo
