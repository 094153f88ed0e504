// The four-bit decoder.
#include "format/decoder.h"

#include <algorithm>
#include <array>

namespace octavo {

std::string_view LineArea::line(int n) const
{
    if (n < 1 || static_cast<size_t>(n) * line_slot_size > bytes_.size())
        return {};
    const uint8_t* slot = bytes_.data() + static_cast<size_t>(n - 1) * line_slot_size;
    const size_t len = std::min<size_t>(slot[0], max_line_length);
    return {reinterpret_cast<const char*>(slot + 1), len};
}

void LineArea::store(int n, std::string_view text)
{
    if (n < 1 || n > capacity())
        return;
    uint8_t* slot = bytes_.data() + static_cast<size_t>(n - 1) * line_slot_size;
    const size_t len = std::min(text.size(), max_line_length);
    slot[0] = static_cast<uint8_t>(len);
    std::copy_n(text.begin(), len, slot + 1);
}

int decode_lines(LineArea lines, std::span<const uint8_t> coded, const CodeTable& code_table)
{
    // Each line is decoded straight into its slot, which keeps its first 81 characters;
    // lines past the area's capacity go to a slot of their own that is never kept.
    std::array<uint8_t, line_slot_size> spare;
    const int capacity = lines.capacity();
    int line_count = 0;
    uint8_t* slot = capacity > 0 ? lines.slot(1) : spare.data();
    size_t length = 0;
    // Escape state: 0 none, 1 after the escape code, 2 after its high half too.
    int escape = 0;
    uint8_t high = 0;

    const auto emit = [&](uint8_t c) {
        if (c == line_end) {
            if (line_count < capacity) {
                slot[0] = static_cast<uint8_t>(length);
                ++line_count;
                slot = line_count < capacity ? lines.slot(line_count + 1) : spare.data();
            }
            length = 0;
        } else if (length < max_line_length) {
            slot[1 + length++] = c;
        }
    };
    const auto code = [&](uint8_t v) {
        if (escape == 0) {
            if (v == 15)
                escape = 1;
            else
                emit(code_table[v]);
        } else if (escape == 1) {
            high = static_cast<uint8_t>(v << 4);
            escape = 2;
        } else {
            emit(static_cast<uint8_t>(high + v));
            escape = 0;
        }
    };
    for (uint8_t b : coded) {
        code(static_cast<uint8_t>(b >> 4));
        code(static_cast<uint8_t>(b & 0x0F));
    }
    return line_count;
}

} // namespace octavo
