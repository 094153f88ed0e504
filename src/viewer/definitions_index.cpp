// Reading the definitions header and index, and finding a word in it.
#include "viewer/definitions_index.h"

#include <algorithm>

#include "base/text.h"

namespace octavo {

namespace {

// Reads the definitions header and word index into memory, finds words there and decodes an
// entry's text on request. read_definition_index comes first: its entry_count bounds the search,
// and its header supplies the code table for decoding. File reads go through read_definitions,
// which turns block offsets into file positions.
bool same_word(std::string_view a, std::string_view b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return upper_char(x) == upper_char(y); });
}

} // namespace

std::span<const uint8_t> DefinitionIndex::entry_bytes(int k) const
{
    // Entries count from 1, so k = 3 starts at byte 78; k must lie in 1..entry_count.
    return entries.bytes().subspan(static_cast<size_t>(k - 1) * definition_entry_size, definition_entry_size);
}

DefinitionEntry DefinitionIndex::entry(int k) const { return DefinitionEntry::parse(entry_bytes(k)); }

void read_definitions(const DefinitionsBlock& block, uint64_t offset, std::span<uint8_t> into)
{
    // Widened before the addition, so a large block offset cannot wrap at 32 bits.
    block.file.seek(uint64_t{block.offset} + offset);
    block.file.read_exact(into);
}

DefinitionIndex read_definition_index(const DefinitionsBlock& block, Heap& heap)
{
    DefinitionIndex index;
    index.entries = HeapBlock(heap, definition_index_size);
    uint8_t header[definitions_header_size];
    read_definitions(block, 0, header);
    index.header = DefinitionsHeader::parse(header);
    // A count of 1600 becomes 1500, which keeps the read below within the allocated block.
    index.entry_count = std::clamp<int>(index.header.entry_count, 0, max_definitions);
    if (index.entry_count > 0)
        read_definitions(block, index.header.index_offset,
                         index.entries.bytes().first(static_cast<size_t>(index.entry_count) * definition_entry_size));
    return index;
}

int decode_definition(const DefinitionsBlock& block, const DefinitionIndex& index, const DefinitionEntry& e,
                      Heap& heap, LineArea lines)
{
    HeapBlock coded(heap, max_definition_coded_size);
    const auto text = coded.bytes().first(e.coded_size);
    read_definitions(block, e.coded_offset, text);
    return decode_lines(lines, text, index.header.code_table);
}

int look_up_word(const DefinitionIndex& index, std::string_view word)
{
    // Since entries start at 1, 0 can mean no match; the loop runs on after a hit so a later
    // duplicate replaces it.
    int found = 0;
    for (int k = 1; k <= index.entry_count; ++k)
        if (same_word(word, DefinitionEntry::word_of(index.entry_bytes(k))))
            found = k;
    return found;
}

} // namespace octavo
