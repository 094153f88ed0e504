// The definitions block as one H command reads it: the header and the index of words,
// every byte through one checked reader.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "base/heap.h"
#include "format/decoder.h"
#include "format/definition_records.h"
#include "platform/files.h"

namespace octavo {

// Where the definitions block lies: the book's open file and the block's offset in it.
struct DefinitionsBlock {
    BinaryFile& file;
    uint32_t offset;
};

constexpr size_t definition_index_size = max_definitions * definition_entry_size; // 58500

struct DefinitionIndex {
    DefinitionsHeader header;
    HeapBlock entries;           // room for 1500 entries; entry k at (k - 1) * 39
    int entry_count = 0;         // entries read: the header's count, at most 1500

    std::span<const uint8_t> entry_bytes(int k) const;
    DefinitionEntry entry(int k) const;
};

// Reads into.size() bytes from `offset` counted from the start of the definitions block.
// A file that ends first is a short read: run-time error 100.
void read_definitions(const DefinitionsBlock& block, uint64_t offset, std::span<uint8_t> into);

// The header and the index, read afresh. An index beyond 1500 entries is read only as far
// as it fits: the later words are not defined for the reader.
DefinitionIndex read_definition_index(const DefinitionsBlock& block, Heap& heap);

// Entry `e`'s text decoded into `lines`; its coded bytes stay on the heap only meanwhile.
// Returns the lines decoded. The entry's coded size must fit the 2000-byte buffer.
int decode_definition(const DefinitionsBlock& block, const DefinitionIndex& index, const DefinitionEntry& e,
                      Heap& heap, LineArea lines);

// The entry whose word equals `word` with a..z taken as A..Z; the last such entry wins.
// 0 when there is none.
int look_up_word(const DefinitionIndex& index, std::string_view word);

} // namespace octavo
