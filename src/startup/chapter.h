// One chapter's decoded lines, and showing a chapter: text in the viewer, or its program.
#pragma once

#include <string_view>

#include "services/heap.h"
#include "startup/decoder.h"

namespace octavo {

struct Reader;

// The LineTable: 790 slots of 82 bytes, alive while one chapter is shown.
struct LineTable {
    HeapBlock block;
    int line_count = 0;

    LineArea area() const { return LineArea(block.bytes()); }
    std::string_view line(int n) const { return area().line(n); }
};

void show_chapter(Reader& r);

} // namespace octavo
