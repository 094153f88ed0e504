// The Linux terminal side of the platform seam (ncursesw).
#pragma once

#include <memory>

#include "platform/platform.h"

namespace octavo {

std::unique_ptr<Platform> make_terminal_platform();

} // namespace octavo
