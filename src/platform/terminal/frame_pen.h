// The terminal's pen: which attribute bytes bring it from the attribute in force to another.
#pragma once

#include <cstddef>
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
// The same from pen `from_attr` (-1: not known), reversed or not.
PenSwitch pen_switch(const TerminalCaps& caps, CapCache& strings, int from_attr, bool from_reversed, uint8_t attr,
                     bool plain_pen);

// The attribute most of the cells have, among those an erase can take, the lowest of
// equals; light grey on black where none can (a monochrome screen all in reverse video).
uint8_t most_common_erasable(ColourDepth depth, const Cell* cells, size_t n);

// Whether `attr` can be written without reverse video, as an erase needs: not on a
// monochrome terminal for a light background, which shows by reverse video.
bool erases_plainly(ColourDepth depth, uint8_t attr);

} // namespace octavo::terminal
