// Find in book (Alt-F in the chapter menu and in a chapter): the text asked for, the lines
// that hold it listed, and each chosen one shown in its chapter until the list is left.
#pragma once

#include "run/reader.h"

namespace octavo {

// `origin`: the chapter whose viewer is open (its records and lines in `r`), or 0 from the
// menu. Returns with the screen as it was and the heap as it was.
void find_in_book(Reader& r, int origin);

} // namespace octavo
