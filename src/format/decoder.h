// Chapter and definition text: four-bit codes into lines of at most 81 characters.
#pragma once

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

} // namespace octavo
