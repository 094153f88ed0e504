// The message bar, waiting for a key, timed pauses and the console colours.
#pragma once

#include <cstdint>
#include <string_view>

#include "screen/screen.h"

namespace octavo {

// A one-line bar on rows 18..20 that stays until a key or mouse button.
void message_bar(Screen& screen, std::string_view text);
// Waits for a key or a mouse button, any of the three; mouse movement does not count.
void wait_key(Screen& screen);
// Waits `ms` milliseconds (0 or less: no limit), or until a key or a mouse button;
// the keys typed meanwhile are discarded.
void pause(Screen& screen, int32_t ms);
// Console colours for clear_screen and read_line: fg >= 16 blinks, bg is taken mod 8.
void set_colours(Screen& screen, int fg, int bg);

} // namespace octavo
