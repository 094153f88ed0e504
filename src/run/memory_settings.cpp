// The memory settings read from the environment.
#include "run/memory_settings.h"

#include "launcher/expanded_memory.h"

namespace octavo {

namespace {

// A plain decimal number of KiB within [low, high]; nothing for anything else.
std::optional<size_t> kib_in_range(const std::string& text, size_t low, size_t high)
{
    if (text.empty())
        return std::nullopt;
    size_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + static_cast<size_t>(c - '0');
        if (value > high)
            return std::nullopt; // also keeps a long number from overflowing
    }
    return value >= low ? std::optional<size_t>(value) : std::nullopt;
}

// The setting's value in KiB, `fallback` when it is unset or empty; nothing when it is bad.
std::optional<size_t> kib_setting(const EnvironmentLookup& environment, const std::string& name, size_t fallback,
                                  size_t low, size_t high, std::string& why)
{
    const auto text = environment(name);
    if (!text || text->empty())
        return fallback;
    const auto kib = kib_in_range(*text, low, high);
    if (!kib)
        why = name + "=" + *text + ": not a size in KiB from " + std::to_string(low) + " to " + std::to_string(high);
    return kib;
}

} // namespace

std::optional<MemorySettings> read_memory_settings(const EnvironmentLookup& environment, std::string& why)
{
    const auto heap_kib =
        kib_setting(environment, "OCTAVO_HEAP", Heap::default_size / 1024, heap_kib_min, heap_kib_max, why);
    if (!heap_kib)
        return std::nullopt;
    const auto ems_kib = kib_setting(environment, "OCTAVO_EMS", 0, 0, expanded_memory_kib_max, why);
    if (!ems_kib)
        return std::nullopt;
    return MemorySettings{*heap_kib * 1024, ExpandedMemory::pages_for(*ems_kib * 1024)};
}

} // namespace octavo
