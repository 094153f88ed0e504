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
#include "format/definition_records.h"

namespace octavo::pack {

// Where the book starts in a program file: the end of a Linux reader's ELF image, or of
// a DOS program's image by its MZ header. Nothing when the file is neither.
struct BookStart {
    uint64_t offset = 0;
    bool dos = false;
};
std::optional<BookStart> find_book_start(std::span<const uint8_t> file);

// The image length of an MZ header (pages of 512 bytes, the last one partly used);
// nothing without the header.
std::optional<uint64_t> mz_image_length(std::span<const uint8_t> file);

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
