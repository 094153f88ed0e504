// The swapping executor: the used part of the reader's heap written out (to expanded
// memory or a swap file) and its memory given back while a child program runs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/heap.h"
#include "base/run_time_error.h"
#include "launcher/expanded_memory.h"
#include "launcher/launcher.h"
#include "launcher/swap_system.h"
#include "platform/swap_file.h"

namespace octavo {

struct SwapExecutor {
    int64_t swap_size = 0;                // bytes from the heap's start to its top
    bool ems_active = false;              // expanded memory is allocated for the next run
    bool disk_active = false;             // the swap file is created and open
    uint16_t ems_handle = 0;
    uint8_t* ems_frame = nullptr;
    SwapFile swap_file;
    std::string swap_file_name;

    // The setting that switches expanded memory on: present, the driver is there.
    std::optional<ExpandedMemory> expanded_memory;
    SwapSystem* system = &machine_swap_system();
};

constexpr size_t swap_chunk_size = 32768;

// Exit codes when the image cannot come back.
namespace swap_exit_code {
constexpr int memory_lost = 255;      // the heap's memory cannot be mapped again
constexpr int disk_read_failed = 254;
constexpr int ems_map_failed = 253;
} // namespace swap_exit_code

// Installs the exit procedure that frees whatever a run left prepared.
void install_swap_executor(ExitChain& exit_chain, SwapExecutor& executor);
// Binds the launcher's three hooks to the operations below, swapping `heap` out.
void bind_swap_hooks(SwapHooks& hooks, SwapExecutor& executor, const Heap& heap, Platform& platform);

// True when swap_exec can swap: expanded memory allocated or the swap file created.
bool swap_prepare(SwapExecutor& executor, const Heap& heap, uint8_t* heap_top, const std::string& swap_file_name);
// swap_not_run (1) when nothing was run (swapping out failed), 0 when the program ran,
// otherwise the error of its start. Ends the process when the image cannot come back.
int swap_exec(SwapExecutor& executor, const Heap& heap, Platform& platform, const std::string& program_path,
              const std::vector<std::string>& arguments);
void swap_release(SwapExecutor& executor);

} // namespace octavo
