// The run sequence: from the self-verification to the exit program.
#pragma once

#include <optional>
#include <string_view>

#include "run/reader.h"

namespace octavo {

constexpr size_t memory_needed = 63000;

void run_sequence(Reader& r);

} // namespace octavo
