// The book's own character set, loaded into the character generator where there is one.
#pragma once

#include "base/heap.h"
#include "book/book.h"
#include "platform/platform.h"

namespace octavo {

constexpr size_t font_size = 4096;

struct FontState {
    bool font_loaded = false;
    HeapBlock font_data;             // 4096 bytes once loaded
};

// Reads the book's character set and loads it, where the adapter can take one.
void load_font(FontState& font, Heap& heap, Book& book, Platform& platform);
// Loads the character set again (a program may have changed it), at the height on screen.
void apply_font(const FontState& font, Heap& heap, Platform& platform);

} // namespace octavo
