// A bound book taken apart again: where its container starts, every record and text,
// and every way in which it breaks the limits of the format.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "pack/book_source.h"
#include "pack/problems.h"
#include "format/book_start.h"
#include "format/definition_records.h"

namespace octavo::pack {

struct BoundBook {
    uint64_t book_offset = 0;
    ContainerPrefix prefix;
    BookHeader header;
    std::vector<ChapterRecord> records;
    std::vector<std::vector<std::string>> chapter_lines;
    std::optional<DefinitionsHeader> definitions_header;
    std::vector<DefinitionEntry> definition_entries;
    std::vector<std::vector<std::string>> definition_lines;
    std::optional<std::vector<uint8_t>> font;
};

// Reads everything that can be read and adds every problem found, each with its place
// ("chapter 3, line 12", "definition 5 (modem)", ...) after `name`.
BoundBook read_bound_book(std::span<const uint8_t> file, uint64_t book_offset, const std::string& name,
                          Problems& problems);

// The sources that build the same book again.
BookSource book_source_of(const BoundBook& book);

} // namespace octavo::pack
