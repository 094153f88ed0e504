// The chapter menu: title screen, the list of chapters, and reading chapter after chapter.
#pragma once

#include "run/reader.h"

namespace octavo {

// Opens the requested chapter directly, or shows the title screen and the menu until
// the reader leaves the list.
void chapter_menu(Reader& r);

} // namespace octavo
