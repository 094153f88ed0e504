// One chapter's decoded lines, as the viewer and printing read them.
#pragma once

#include <string_view>

#include "base/heap.h"
#include "format/decoder.h"

namespace octavo {

// The LineTable: 790 slots of 82 bytes, alive while one chapter is shown.
struct LineTable {
    HeapBlock block;
    int line_count = 0;

    LineArea area() const { return LineArea(block.bytes()); }
    std::string_view line(int n) const { return area().line(n); }
};

} // namespace octavo
