// Lays a book out as a container: prefix, header or single chapter record, coded texts,
// chapter table, definitions block and font.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <vector>

#include "pack/book_source.h"
#include "pack/text_coding.h"

namespace octavo::pack {

// A book that the container cannot represent at all (more than 255 chapters, a coded text
// longer than 65535 bytes, a definition of more than 255 lines).
struct UnrepresentableBook : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The container as it lies from `book_offset` in the program file. Every offset in it is
// absolute (book_offset + position in the container), except those inside the definitions
// block, which count from the block's start. Order: prefix, coded texts in chapter order,
// chapter table (two or more chapters), definitions block, font.
std::vector<uint8_t> build_container(const BookSource& book, uint32_t book_offset);

// The definitions block alone: header, index, coded texts.
std::vector<uint8_t> build_definitions_block(const DefinitionsSource& definitions);

} // namespace octavo::pack
