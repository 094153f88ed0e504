// The octavo-pack commands. Each reports to `err` (every line starting "octavo-pack: ")
// and returns the exit status: 0 success, 1 problems found or nothing written.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>

#include "pack/problems.h"

namespace octavo::pack {

// Prints problems and warnings; true when there are no problems.
bool report(const Problems& problems, std::ostream& err);

int run_build(const std::string& source_dir, const std::string& output,
              const std::optional<std::string>& reader, std::ostream& err);

} // namespace octavo::pack
