// The run sequence: from the self-verification to the exit program.
#pragma once

#include <optional>
#include <string_view>

namespace octavo {

struct Reader;

constexpr size_t memory_needed = 63000;

void run_sequence(Reader& r);

} // namespace octavo
