// The book's title screen: backdrop, title box with an optional shadow, and the key hint.
#pragma once

namespace octavo {

struct Reader;

// Paints the whole screen from the BookHeader; reads no keys.
void draw_title_screen(Reader& r);

} // namespace octavo
