// The book's own character set, loaded into the character generator where there is one.
#pragma once

#include "services/heap.h"

namespace octavo {

struct Reader;

constexpr size_t font_size = 4096;

struct FontState {
    bool font_loaded = false;
    HeapBlock font_data;             // 4096 bytes once loaded
};

void load_font(Reader& r);
void apply_font(Reader& r);

} // namespace octavo
