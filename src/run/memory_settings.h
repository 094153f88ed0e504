// The reader's memory as the environment sets it: the heap's size and the expanded memory
// that programs are swapped to.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "base/heap.h"

namespace octavo {

// One environment variable of the process: nothing when it is not set.
using EnvironmentLookup = std::function<std::optional<std::string>(const std::string& name)>;

struct MemorySettings {
    size_t heap_size = Heap::default_size;
    size_t expanded_memory_pages = 0; // 0: none, a program's swap goes to the disk
};

// The sizes in KiB that each setting takes. Below the memory test's need a heap is still
// made, so that the test can refuse it; the expanded memory takes at most 2048 pages (32 MiB).
constexpr size_t heap_kib_min = 16;
constexpr size_t heap_kib_max = 64 * 1024;
constexpr size_t expanded_memory_kib_max = 32 * 1024;

// OCTAVO_HEAP, the heap's size in KiB, and OCTAVO_EMS, the expanded memory's in KiB
// (rounded up to whole pages; 0 for none). Unset or empty, each keeps its default. Nothing
// when a value is not a number in its range, and `why` then names the setting and value.
std::optional<MemorySettings> read_memory_settings(const EnvironmentLookup& environment, std::string& why);

} // namespace octavo
