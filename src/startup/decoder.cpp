// The four-bit decoder.
#include "startup/decoder.h"

#include <algorithm>
#include <string>

namespace octavo {

// Expands four-bit codes into numbered lines kept in fixed-size slots, each a length byte followed
// by the text. decode_lines gathers characters in a working string and passes each finished line
// to store; line reads it back as a view into the slot, valid only while that memory lives.
// Numbers count from 1, and one out of range reads as empty or stores nothing.
std::string_view LineArea::line(int n) const
{
    if (n < 1 || n > capacity())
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
    constexpr size_t working_capacity = 255;
    int line_count = 0;
    std::string working;
    working.reserve(working_capacity);
    bool escape = false;
    bool high_taken = false;
    uint8_t high = 0;

    // Only line_end stores a line. Lines beyond the capacity are dropped, and characters past 255
    // in a line are ignored.
    const auto emit = [&](uint8_t c) {
        if (c == line_end) {
            if (line_count < lines.capacity()) {
                ++line_count;
                lines.store(line_count, working);
            }
            working.clear();
        } else if (working.size() < working_capacity) {
            working.push_back(static_cast<char>(c));
        }
    };
    // Codes 0 to 14 index code_table; 15 announces a byte in two codes, high half first: 15, 4, 1
    // emits 0x41. An escape may straddle input bytes, so its state outlives each call.
    const auto code = [&](uint8_t v) {
        if (escape) {
            if (!high_taken) {
                high = static_cast<uint8_t>(v << 4);
                high_taken = true;
            } else {
                emit(static_cast<uint8_t>(high + v));
                escape = false;
                high_taken = false;
            }
        } else if (v == 15) {
            escape = true;
        } else {
            emit(code_table[v]);
        }
    };
    for (uint8_t b : coded) {
        code(static_cast<uint8_t>(b >> 4));
        code(static_cast<uint8_t>(b & 0x0F));
    }
    return line_count;
}

} // namespace octavo
