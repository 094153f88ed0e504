// Chapter and definition text: four-bit codes into lines of at most 81 characters.
#pragma once

#include <climits>
#include <cstdint>
#include <span>
#include <string_view>

#include "format/book_records.h"

namespace octavo {

constexpr size_t line_slot_size = 82;   // a length byte and 81 characters
constexpr size_t max_line_length = 81;
constexpr int max_chapter_lines = 790;
constexpr size_t line_table_size = max_chapter_lines * line_slot_size; // 64780

// An area of 82-byte line slots (the LineTable, or a definition's smaller area).
// Slot n (1-based) holds line n as a length byte and its characters.
class LineArea {
public:
    explicit LineArea(std::span<uint8_t> bytes) : bytes_(bytes) {}
    int capacity() const { return static_cast<int>(bytes_.size() / line_slot_size); }
    std::string_view line(int n) const;
    void store(int n, std::string_view text);
    // Slot n (1-based, within the capacity): its length byte, then its characters.
    uint8_t* slot(int n) const { return bytes_.data() + static_cast<size_t>(n - 1) * line_slot_size; }

private:
    std::span<uint8_t> bytes_;
};

// Decodes `coded` into `lines`; returns the number of lines stored. Lines beyond the
// area's capacity are not stored (such a text is not valid).
int decode_lines(LineArea lines, std::span<const uint8_t> coded, const CodeTable& code_table);

// Decoding a text in parts: a part stops once so many lines are stored, and the next part
// goes on where it stopped, as one decode_lines of the whole would.
class LineDecoder {
public:
    LineDecoder(LineArea lines, const CodeTable& code_table) : lines_(lines), code_table_(code_table) {}
    // Decodes from the start of `coded` until `lines` lines are stored (the byte that ends
    // the last may end one more) or the bytes end; returns how many bytes it took.
    size_t decode(std::span<const uint8_t> coded, int lines = INT_MAX);
    int line_count() const { return line_count_; }
    // The lines stored once `rest` is decoded after what is decoded so far, found without
    // storing anything.
    int count_after(std::span<const uint8_t> rest) const;

private:
    LineArea lines_;
    CodeTable code_table_;
    int line_count_ = 0;
    size_t length_ = 0;   // of the line being decoded
    uint32_t escape_ = 0; // 0 none, 1 after the escape code, 2 after its high half too
    uint32_t high_ = 0;   // the pending high half, in place, in state 2
};

} // namespace octavo
