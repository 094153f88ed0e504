// Byte layout of the definitions block records.
#include "format/definition_records.h"

#include "format/byte_reader.h"

namespace octavo {

// Converts the two kinds of definitions block record between bytes and structs, field by field in
// stored order. Each serialize writes the same fields, in the same order and widths, as its parse
// reads, so a change to one must be made in the other.
DefinitionsHeader DefinitionsHeader::parse(std::span<const uint8_t> bytes)
{
    ByteReader r(bytes);
    DefinitionsHeader h;
    h.unused = r.u32();
    h.entry_count = r.i16();
    const auto table = r.raw(code_table_size);
    std::copy(table.begin(), table.end(), h.code_table.begin());
    h.index_offset = r.u32();
    h.window_fg = r.u8();
    h.window_bg = r.u8();
    return h;
}

std::vector<uint8_t> DefinitionsHeader::serialize() const
{
    ByteWriter w;
    // Written back although the reader ignores it, so a parsed header keeps its bytes 0..3.
    w.u32(unused);
    w.i16(entry_count);
    w.raw(code_table);
    w.u32(index_offset);
    w.u8(window_fg);
    w.u8(window_bg);
    return w.take();
}

DefinitionEntry DefinitionEntry::parse(std::span<const uint8_t> bytes)
{
    ByteReader r(bytes);
    DefinitionEntry e;
    e.word = std::string(read_word(r));
    e.coded_offset = r.u32();
    e.coded_size = r.u16();
    e.definition_lines = r.u8();
    e.definition_width = r.u8();
    return e;
}

std::vector<uint8_t> DefinitionEntry::serialize() const
{
    ByteWriter w;
    // Must pass the capacity read_word passes: it settles where coded_offset starts.
    w.text(word, static_cast<size_t>(max_word_length));
    w.u32(coded_offset);
    w.u16(coded_size);
    w.u8(definition_lines);
    w.u8(definition_width);
    return w.take();
}

} // namespace octavo
