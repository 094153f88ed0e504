// Showing the current chapter: its text in the viewer, or its program run.
#pragma once

#include "run/reader.h"
#include "viewer/viewer.h"

namespace octavo {

// `steps`: the neighbours `]` and `[` may open (the menu's chapters); a program chapter
// gives quit.
ViewerExit show_chapter(Reader& r, ChapterSteps steps = {});

} // namespace octavo
