// The four-bit decoder.
#include "format/decoder.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace octavo {

namespace {

// Decoding code by code, for the bytes that end a line or that the line's limit cuts.
struct Decoding {
    Decoding(LineArea area, const CodeTable& table, int lines_stored)
        : lines(area), code_table(table), capacity(area.capacity()),
          slot(lines_stored < capacity ? area.slot(lines_stored + 1) : spare.data()), line_count(lines_stored)
    {
    }

    void emit(uint8_t c)
    {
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
    }

    void code(uint8_t v)
    {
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
    }

    LineArea lines;
    const CodeTable& code_table;
    int capacity;
    // Lines past the area's capacity go to a slot of their own that is never kept.
    std::array<uint8_t, line_slot_size> spare{};
    uint8_t* slot;
    size_t length = 0;
    int line_count = 0;
    // 0 none, 1 after the escape code, 2 after its high half too.
    int escape = 0;
    uint8_t high = 0;
};

// The escape state after a byte, from the state before it and whether its halves are the
// escape code: two bits for each of the twelve pairs, at (state * 4 + halves) * 2.
//   state 0: 0, 1 where the low half escapes, 2 where the high one does (the low is the
//            escaped byte's high half);
//   state 1: 0 (the byte is the escaped one);
//   state 2: 0, or 1 where the low half escapes.
constexpr uint32_t escape_after = 0b10'10'01'00 | 0b00'00'00'00 << 8 | 0b01'00'01'00 << 16;

// Where a byte's halves are the escape code, as a shift into escape_after.
constexpr std::array<uint8_t, 256> escape_halves = [] {
    std::array<uint8_t, 256> shift{};
    for (uint32_t b = 0; b < 256; ++b)
        shift[b] = static_cast<uint8_t>(((b >> 4 == 15 ? 2 : 0) + ((b & 0x0F) == 15 ? 1 : 0)) * 2);
    return shift;
}();

// What a coded byte adds to the line in each escape state, as one word: its characters
// (bits 0-7 and 8-15; the first after a pending high half has that half ORed in), how many
// (16-17), and whether it must go code by code because a character may end the line (20).
constexpr uint32_t step_slow = 1u << 20;
using ByteSteps = std::array<std::array<uint32_t, 256>, 3>;

constexpr uint32_t step(uint32_t first, uint32_t second, uint32_t count, bool slow)
{
    return first | second << 8 | count << 16 | (slow ? step_slow : 0);
}

ByteSteps byte_steps(const CodeTable& code_table)
{
    ByteSteps steps{};
    for (uint32_t b = 0; b < 256; ++b) {
        const uint32_t hi = b >> 4;
        const uint32_t lo = b & 0x0F;
        const uint32_t hi_char = hi < 15 ? code_table[hi] : 0;
        const uint32_t lo_char = lo < 15 ? code_table[lo] : 0;
        // No escape pending: two codes, a code and an escape, or an escape and its high half.
        steps[0][b] = hi == 15   ? step(0, 0, 0, false)
                      : lo == 15 ? step(hi_char, 0, 1, hi_char == line_end)
                                 : step(hi_char, lo_char, 2, hi_char == line_end || lo_char == line_end);
        // After an escape code: the byte is the escaped one.
        steps[1][b] = step(b, 0, 1, b == line_end);
        // After an escape and its high half: the low half, then a code or another escape.
        // Whether the escaped byte ends the line is known only with the high half.
        const bool may_end = hi == (line_end & 0x0F);
        steps[2][b] = lo == 15 ? step(hi, 0, 1, may_end) : step(hi, lo_char, 2, may_end || lo_char == line_end);
    }
    return steps;
}

} // namespace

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
    LineDecoder decoder(lines, code_table);
    decoder.decode(coded);
    return decoder.line_count();
}

size_t LineDecoder::decode(std::span<const uint8_t> coded, int lines)
{
    if (line_count_ >= lines)
        return 0;
    // Most bytes neither end a line nor reach its 81st character: their steps come from the
    // table, a byte at a time, kept in locals the slot's stores cannot touch.
    const ByteSteps steps = byte_steps(code_table_);
    Decoding d(lines_, code_table_, line_count_);
    uint8_t* slot = d.slot;
    size_t length = length_;
    uint32_t escape = escape_;
    uint32_t high = high_;
    size_t taken = 0;
    while (taken < coded.size()) {
        const uint8_t b = coded[taken++];
        const uint32_t step = steps[escape][b];
        // Worked out apart from the step: the next byte's step waits only for this.
        const uint32_t next_escape = escape_after >> (escape * 8 + escape_halves[b]) & 3;
        if ((step & step_slow) == 0 && length + 2 <= max_line_length) {
            // Both characters are written; only the step's count of them are kept.
            const uint16_t pair = static_cast<uint16_t>(step | high);
            std::memcpy(slot + 1 + length, &pair, sizeof pair);
            length += (step >> 16) & 3;
            // A high half is pending only in state 2.
            high = (b << 4) & (0u - (next_escape >> 1)) & 0xF0;
            escape = next_escape;
            continue;
        }
        d.slot = slot;
        d.length = length;
        d.escape = static_cast<int>(escape);
        d.high = static_cast<uint8_t>(high);
        d.code(static_cast<uint8_t>(b >> 4));
        d.code(static_cast<uint8_t>(b & 0x0F));
        slot = d.slot;
        length = d.length;
        escape = static_cast<uint32_t>(d.escape);
        // The table ORs a high half in: it stays only while it is pending.
        high = escape == 2 ? d.high : 0;
        if (d.line_count >= lines)
            break;
    }
    line_count_ = d.line_count;
    length_ = length;
    escape_ = escape;
    high_ = high;
    return taken;
}

int LineDecoder::count_after(std::span<const uint8_t> rest) const
{
    if (rest.empty())
        return line_count_;
    // The escape state with what counting needs of a pending high half: 0 none, 1 after the
    // escape code, 2 after the line end's high half, 3 after another high half. Each byte's
    // word holds, at bit 4 * state, four times the state after it, and at 16 + 4 * state the
    // line ends it completes.
    std::array<uint32_t, 256> words{};
    const auto ends_line = [&](uint32_t code) { return code < 15 && code_table_[code] == line_end; };
    for (uint32_t b = 0; b < 256; ++b) {
        const uint32_t hi = b >> 4, lo = b & 0x0F;
        const uint32_t after_low = lo == 15 ? 1 : 0; // the low half read with no escape pending
        const uint32_t lo_ends = ends_line(lo) ? 1 : 0;
        const uint32_t next[4] = {hi == 15 ? (lo == (line_end >> 4) ? 2u : 3u) : after_low, 0, after_low, after_low};
        const uint32_t ends[4] = {hi == 15 ? 0 : (ends_line(hi) ? 1 : 0) + lo_ends, b == line_end ? 1u : 0u,
                                  (hi == (line_end & 0x0F) ? 1 : 0) + lo_ends, lo_ends};
        for (uint32_t state = 0; state < 4; ++state)
            words[b] |= 4 * next[state] << 4 * state | ends[state] << (16 + 4 * state);
    }
    uint32_t shift = 4 * (escape_ < 2 ? escape_ : high_ == (line_end & 0xF0) ? 2 : 3);
    long ends = 0;
    for (const uint8_t b : rest) {
        const uint32_t word = words[b];
        ends += (word >> (16 + shift)) & 3;
        shift = (word >> shift) & 0x0F;
    }
    return static_cast<int>(std::min<long>(lines_.capacity(), line_count_ + ends));
}

} // namespace octavo
