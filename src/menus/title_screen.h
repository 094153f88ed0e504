// The book's title screen: backdrop, title box with an optional shadow, and the key hint.
#pragma once

#include "format/book_records.h"
#include "screen/screen.h"

namespace octavo {

// Paints the whole screen from the BookHeader; reads no keys.
void draw_title_screen(Screen& screen, const BookHeader& h);

} // namespace octavo
