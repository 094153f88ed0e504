// The terminal's pen: which attribute bytes bring it from the attribute in force to another.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/terminal/cap_cache.h"
#include "platform/terminal/frame_encoder.h"

namespace octavo::terminal {

struct PenSwitch {
    std::string_view bytes; // empty: nothing to send; valid until the next switch is worked out
    bool reversed = false; // the attribute then shows by reverse video on swapped colours
};

// The shortest bytes that make the terminal write in `attr` after the pen `model` has in
// force; a reset first where that pen is unknown. plain_pen: no reverse video, for an
// erase that follows.
PenSwitch pen_switch(const TerminalCaps& caps, CapCache& strings, const TerminalModel& model, uint8_t attr,
                     bool plain_pen);

// Whether `attr` can be written without reverse video, as an erase needs: not on a
// monochrome terminal for a light background, which shows by reverse video.
bool erases_plainly(ColourDepth depth, uint8_t attr);

} // namespace octavo::terminal
