// The records of the hypertext definitions block: DefinitionsHeader and DefinitionEntry.
// Offsets in them count from the start of the block.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "format/book_records.h"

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
    std::string word;            // capacity 30
    uint32_t coded_offset = 0;
    uint16_t coded_size = 0;
    uint8_t definition_lines = 0;
    uint8_t definition_width = 0;

    static DefinitionEntry parse(std::span<const uint8_t> bytes);
    std::vector<uint8_t> serialize() const;
    bool operator==(const DefinitionEntry&) const = default;
};

} // namespace octavo
