// The book's character set: read once when the adapter can take one, and loaded into the
// character generator at the height of the characters on screen.
#include "startup/font.h"

#include <algorithm>
#include <cstring>

#include "startup/reader.h"

namespace octavo {

namespace {
constexpr int block_rows = 16; // rows of each pattern in the 4096-byte block
constexpr int characters = 256;
} // namespace

void load_font(Reader& r)
{
    FontState& font = r.font;
    font.font_loaded = false;
    if (!r.platform.adapter_tests_pass())
        return;
    font.font_data = HeapBlock(r.heap, font_size);
    r.book.file.seek(r.book.prefix.font_offset);
    r.book.file.read_exact(font.font_data.bytes());
    font.font_loaded = true;
    apply_font(r);
}

void apply_font(Reader& r)
{
    const int height = r.platform.font_height();
    if (height <= 0)
        return;
    if (height == block_rows) {
        r.platform.load_font(r.font.font_data.data(), height);
        return;
    }
    // Another height takes each character's own rows from the top (blank rows below a
    // taller cell), never the bytes of its neighbour.
    HeapBlock patterns(r.heap, static_cast<size_t>(characters) * static_cast<size_t>(height));
    const int rows = std::min(height, block_rows);
    for (int c = 0; c < characters; ++c)
        std::memcpy(patterns.data() + c * height, r.font.font_data.data() + c * block_rows, static_cast<size_t>(rows));
    r.platform.load_font(patterns.data(), height);
}

} // namespace octavo
