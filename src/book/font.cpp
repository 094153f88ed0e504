// The book's character set: read once when the adapter can take one, and loaded into the
// character generator at the height of the characters on screen.
#include "book/font.h"

#include <algorithm>
#include <cstring>


namespace octavo {

namespace {
constexpr int block_rows = 16; // rows of each pattern in the 4096-byte block
constexpr int characters = 256;
} // namespace

void load_font(FontState& font, Heap& heap, Book& book, Platform& platform)
{
    font.font_loaded = false;
    if (!platform.adapter_tests_pass())
        return;
    font.font_data = HeapBlock(heap, font_size);
    book.file.seek(book.prefix.font_offset);
    book.file.read_exact(font.font_data.bytes());
    font.font_loaded = true;
    apply_font(font, heap, platform);
}

void apply_font(const FontState& font, Heap& heap, Platform& platform)
{
    const int height = platform.font_height();
    if (height <= 0)
        return;
    if (height == block_rows) {
        platform.load_font(font.font_data.data(), height);
        return;
    }
    // Another height takes each character's own rows from the top (blank rows below a
    // taller cell), never the bytes of its neighbour.
    HeapBlock patterns(heap, static_cast<size_t>(characters) * static_cast<size_t>(height));
    const int rows = std::min(height, block_rows);
    for (int c = 0; c < characters; ++c)
        std::memcpy(patterns.data() + c * height, font.font_data.data() + c * block_rows, static_cast<size_t>(rows));
    platform.load_font(patterns.data(), height);
}

} // namespace octavo
