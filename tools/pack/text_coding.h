// The four-bit coding of chapter and definition texts: choosing a code table and encoding.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "format/book_records.h"

namespace octavo::pack {

// How often each byte occurs in texts, line ends (234) included.
struct ByteCounts {
    std::array<uint64_t, 256> counts{};

    void add(std::span<const std::string> lines);
};

// The 15 most frequent bytes, most frequent first; equal counts go by the lower byte
// value, so the same text always gets the same table. With fewer than 15 different bytes
// the table is filled up with unused bytes in that order.
CodeTable choose_code_table(const ByteCounts& counts);
CodeTable choose_code_table(std::span<const std::string> lines);

// Each line's bytes followed by the line end. A byte of the table is one code (its first
// place in the table), any other byte is the escape 15 and its high and low halves.
// Codes are packed high half first; an odd last code is followed by an escape, which the
// decoder drops as unfinished. A 234 inside a line ends that line when decoded.
std::vector<uint8_t> encode_text(std::span<const std::string> lines, const CodeTable& code_table);

// Decoding as the reader does: the first `max_lines` lines are kept, each cut to the
// max_line_length characters a line holds. What a check needs of the rest is counted, not
// kept, so a text of any claim takes little memory: how many lines there are, the length of
// each one that is cut, and how many characters follow the last line end (the reader drops
// them).
struct DecodedText {
    std::vector<std::string> lines;
    size_t line_count = 0;
    struct LongLine {
        size_t index;   // from 0
        size_t length;
    };
    std::vector<LongLine> long_lines;
    size_t trailing = 0;
};
DecodedText decode_text(std::span<const uint8_t> coded, const CodeTable& code_table, size_t max_lines);

} // namespace octavo::pack
