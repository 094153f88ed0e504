// The Linux terminal side of the platform seam (terminfo).
#pragma once

#include <memory>
#include <string>

#include "platform/platform.h"

namespace octavo {

// The terminal platform; when the terminal cannot be used, a line on standard error that
// names the program as `program_name` and the process ends with status 1.
std::unique_ptr<Platform> make_terminal_platform(const std::string& program_name = "octavo");

} // namespace octavo
