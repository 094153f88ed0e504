// Code table choice and the four-bit encoder.
#include "pack/text_coding.h"

#include <algorithm>
#include <numeric>

#include "format/decoder.h"

namespace octavo::pack {

namespace {

// Gives the 15 most frequent bytes of a text one four-bit code each and spells out the rest behind
// an escape. Counting feeds the table choice; the encoder inverts that table and the decoder
// indexes it, so both must be given the same table. Codes 0 to 14 are places in the table, which
// leaves 15 free as the escape.
constexpr uint8_t escape_code = 15;

class NibbleWriter {
public:
    void put(uint8_t code)
    {
        if (pending_) {
            // Codes 2 and 15 become 0x2F. A code must be below 16, or it would spill into the high
            // half.
            out_.push_back(static_cast<uint8_t>((high_ << 4) | code));
            pending_ = false;
        } else {
            high_ = code;
            pending_ = true;
        }
    }
    std::vector<uint8_t> finish()
    {
        // An escape without its halves emits nothing, where a table code as padding would add a
        // character.
        if (pending_)
            put(escape_code);
        return std::move(out_);
    }

private:
    std::vector<uint8_t> out_;
    uint8_t high_ = 0;
    bool pending_ = false;
};

} // namespace

void ByteCounts::add(std::span<const std::string> lines)
{
    for (const auto& line : lines) {
        // The cast keeps bytes from 0x80 up from being negative indexes where char is signed.
        for (char ch : line)
            ++counts[static_cast<uint8_t>(ch)];
        ++counts[line_end];
    }
}

CodeTable choose_code_table(const ByteCounts& counts)
{
    std::array<int, 256> order;
    std::iota(order.begin(), order.end(), 0);
    // The order starts ascending, so stability alone settles ties by byte value.
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return counts.counts[a] > counts.counts[b]; });
    CodeTable table{};
    for (size_t i = 0; i < table.size(); ++i)
        table[i] = static_cast<uint8_t>(order[i]);
    return table;
}

CodeTable choose_code_table(std::span<const std::string> lines)
{
    ByteCounts counts;
    counts.add(lines);
    return choose_code_table(counts);
}

std::vector<uint8_t> encode_text(std::span<const std::string> lines, const CodeTable& code_table)
{
    std::array<int, 256> code_of;
    code_of.fill(-1);
    // Running downwards lets the lowest place win when a byte stands twice in the table.
    for (int i = static_cast<int>(code_table.size()) - 1; i >= 0; --i)
        code_of[code_table[i]] = i;

    NibbleWriter out;
    const auto put_byte = [&](uint8_t b) {
        if (code_of[b] >= 0) {
            out.put(static_cast<uint8_t>(code_of[b]));
        } else {
            out.put(escape_code);
            out.put(static_cast<uint8_t>(b >> 4));
            out.put(static_cast<uint8_t>(b & 0x0F));
        }
    };
    for (const auto& line : lines) {
        for (char ch : line)
            put_byte(static_cast<uint8_t>(ch));
        put_byte(line_end);
    }
    return out.finish();
}

DecodedText decode_text(std::span<const uint8_t> coded, const CodeTable& code_table, size_t max_lines)
{
    DecodedText out;
    std::string working;
    size_t length = 0;
    bool escape = false, high_taken = false;
    uint8_t high = 0;
    const auto emit = [&](uint8_t c) {
        if (c != line_end) {
            // Length counts on past the limit, so the line end can report the full length of a cut
            // line.
            if (length++ < max_line_length)
                working.push_back(static_cast<char>(c));
            return;
        }
        if (length > max_line_length)
            out.long_lines.push_back({out.line_count, length});
        if (out.line_count < max_lines)
            out.lines.push_back(std::move(working));
        ++out.line_count;
        working.clear();
        length = 0;
    };
    const auto code = [&](uint8_t v) {
        // Halves are tested before the escape, as a half may itself be 15: an escaped 0xFF arrives
        // as 15, 15, 15.
        if (escape && !high_taken) {
            high = static_cast<uint8_t>(v << 4);
            high_taken = true;
        } else if (escape) {
            emit(static_cast<uint8_t>(high | v));
            escape = high_taken = false;
        } else if (v == escape_code) {
            escape = true;
        } else {
            emit(code_table[v]);
        }
    };
    for (uint8_t b : coded) {
        code(static_cast<uint8_t>(b >> 4));
        code(static_cast<uint8_t>(b & 0x0F));
    }
    out.trailing = length;
    return out;
}

} // namespace octavo::pack
