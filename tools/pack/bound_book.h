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
    // False for one the reader does not read (its coded text is above its buffer): it has
    // no lines, and the reader's text of the book leaves it out.
    std::vector<bool> definition_read;
    std::optional<std::vector<uint8_t>> font;
};

// Reads what the reader reads, cut as the reader cuts it, so that memory stays small
// whatever the book claims; adds every problem found, each with its place after `name`
// ("BOOK: chapter 3 (Printing), line 12", "BOOK: definition 5 (modem)", ...).
BoundBook read_bound_book(std::span<const uint8_t> file, uint64_t book_offset, const std::string& name,
                          Problems& problems);

// The place of a bound book's chapter (from 0) or definition in its messages, by number and
// CP437 title or word: "chapter 3 (Printing)", "definition 5 (modem)".
std::string chapter_place(size_t index, const std::string& title);
std::string definition_place(size_t index, const std::string& word);
// A line of one (from 1; 0 is the place itself, a definition's word), and a character of
// it (from 0): "chapter 3 (Printing), line 12, column 5".
std::string line_place(const std::string& place, size_t line, std::optional<size_t> index = std::nullopt);

// The sources that build the same book again.
BookSource book_source_of(const BoundBook& book);

} // namespace octavo::pack
