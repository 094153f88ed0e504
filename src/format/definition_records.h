// The records of the hypertext definitions block: DefinitionsHeader and DefinitionEntry.
// Offsets in them count from the start of the block.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "format/book_records.h"
#include "format/byte_reader.h"
#include "format/markup.h"

namespace octavo {

constexpr size_t definitions_header_size = 27;
constexpr size_t definition_entry_size = 39;
constexpr int max_definitions = 1500;
constexpr size_t max_definition_coded_size = 2000;
constexpr int max_definition_lines = 19;
constexpr int max_definition_width = 80;

struct DefinitionsHeader {
    uint32_t unused = 0;         // bytes 0..3, not read by the reader
    int16_t entry_count = 0;     // 0 or less: none
    CodeTable code_table{};
    uint32_t index_offset = 0;
    uint8_t window_fg = 0, window_bg = 0;

    static DefinitionsHeader parse(std::span<const uint8_t> bytes);
    std::vector<uint8_t> serialize() const;
    bool operator==(const DefinitionsHeader&) const = default;
};

struct DefinitionEntry {
    std::string word;            // capacity max_word_length, the longest hypertext word
    uint32_t coded_offset = 0;
    uint16_t coded_size = 0;
    uint8_t definition_lines = 0;
    uint8_t definition_width = 0;

    static DefinitionEntry parse(std::span<const uint8_t> bytes);
    // The word alone, read where it stands in the entry; inline, as a lookup reads every
    // entry's.
    static std::string_view word_of(std::span<const uint8_t> bytes)
    {
        ByteReader r(bytes);
        return read_word(r);
    }
    std::vector<uint8_t> serialize() const;
    bool operator==(const DefinitionEntry&) const = default;

private:
    // The field that opens every entry, read alike by parse and word_of.
    static std::string_view read_word(ByteReader& r) { return r.text_view(static_cast<size_t>(max_word_length)); }
};

} // namespace octavo
