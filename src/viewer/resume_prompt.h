// "Resume (y/n) ?": the question when a chapter opens that has a stored position.
#pragma once

#include <cstdint>

#include "screen/screen.h"

namespace octavo {

// Asks, and returns the stored top line for y, or `top_line` unchanged for n.
int16_t resume_prompt(Screen& screen, int16_t stored_top_line, int16_t top_line);

} // namespace octavo
