// Showing the current chapter: its text in the viewer, or its program run.
#pragma once

#include "run/reader.h"

namespace octavo {

void show_chapter(Reader& r);

} // namespace octavo
