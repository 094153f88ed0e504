// Hypertext definitions: the H command, word lookup and definition windows.
#pragma once

#include <string_view>

namespace octavo {

struct Reader;
struct ViewerState;

void show_hypertext(Reader& r, ViewerState& state);

} // namespace octavo
