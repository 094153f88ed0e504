// Container layout.
#include "pack/book_writer.h"

#include <algorithm>
#include <limits>

#include "format/byte_reader.h"
#include "format/definition_records.h"

namespace octavo::pack {

namespace {

// Turns a BookSource into the bytes of a container. build_container sets room for the prefix
// aside, appends the coded texts and then the chapter table, definitions block and font, noting
// where each one starts, and writes the prefix last, when those positions are known.
// build_definitions_block works on its own with offsets from its own start, so its result can be
// placed anywhere. The overrides of the source replace stored values but do not move the bytes.
// What a field cannot hold ends in UnrepresentableBook.
constexpr size_t single_prefix_size = container_prefix_size;
constexpr size_t multi_prefix_size = container_prefix_size + table_offset_size;

// Adds in 64 bits, so that a sum past 4294967295 is seen and refused instead of wrapping to a
// small offset. With book_offset 100000, position 13 gives 100013.
uint32_t absolute(uint32_t book_offset, size_t position)
{
    const uint64_t value = uint64_t{book_offset} + position;
    if (value > std::numeric_limits<uint32_t>::max())
        throw UnrepresentableBook("the book does not fit below 4 GiB");
    return static_cast<uint32_t>(value);
}

// The length fields have 16 bits: 65535 passes and 65536 throws, where a bare cast would store 0.
// `what` begins the message.
uint16_t coded_length(size_t size, const char* what)
{
    if (size > std::numeric_limits<uint16_t>::max())
        throw UnrepresentableBook(std::string(what) + " is longer than 65535 coded bytes");
    return static_cast<uint16_t>(size);
}

// The width field is one byte, so the length is capped before the cast: a line of 300 characters
// gives 255, not 44. No lines give 0.
uint8_t longest_line(const std::vector<std::string>& lines)
{
    size_t longest = 0;
    for (const auto& line : lines)
        longest = std::max(longest, line.size());
    return static_cast<uint8_t>(std::min<size_t>(longest, 255));
}

} // namespace

std::vector<uint8_t> build_definitions_block(const DefinitionsSource& definitions)
{
    // The block has a single code table for its texts, so the bytes of all entries are counted
    // together before the first one is encoded.
    CodeTable table;
    if (definitions.code_table) {
        table = *definitions.code_table;
    } else {
        ByteCounts counts;
        for (const auto& entry : definitions.entries)
            counts.add(entry.lines);
        table = choose_code_table(counts);
    }

    const size_t index_size = definitions.entries.size() * definition_entry_size;
    std::vector<uint8_t> texts;
    std::vector<uint8_t> index;
    // The index lies before the texts, and its size follows from the number of entries, so the
    // first text's offset is known before anything is written.
    size_t text_position = definitions_header_size + index_size;
    for (const auto& entry : definitions.entries) {
        const auto coded = entry.coded ? *entry.coded : encode_text(entry.lines, table);
        // Tested before the count is cast to one byte below, where 256 lines would become 0. An
        // override of definition_lines lifts the limit.
        if (entry.lines.size() > 255 && !entry.definition_lines)
            throw UnrepresentableBook("the definition of \"" + entry.word + "\" has more than 255 lines");
        DefinitionEntry record;
        record.word = entry.word;
        record.coded_offset = entry.coded_offset.value_or(static_cast<uint32_t>(text_position));
        // The argument of value_or is evaluated in any case, so a text above 65535 coded bytes
        // throws even when coded_size is overridden.
        record.coded_size = entry.coded_size.value_or(coded_length(coded.size(), "a definition"));
        record.definition_lines = entry.definition_lines.value_or(static_cast<uint8_t>(entry.lines.size()));
        record.definition_width = entry.definition_width.value_or(longest_line(entry.lines));
        const auto bytes = record.serialize();
        index.insert(index.end(), bytes.begin(), bytes.end());
        texts.insert(texts.end(), coded.begin(), coded.end());
        // Moves on by the real size, not by an overridden coded_size, so the offsets of later
        // entries stay right: after texts of 10 and 7 bytes the third starts 17 past the first.
        text_position += coded.size();
    }

    if (definitions.entries.size() > static_cast<size_t>(std::numeric_limits<int16_t>::max()) &&
        !definitions.entry_count)
        throw UnrepresentableBook("more than 32767 definitions");
    DefinitionsHeader header;
    // By now text_position has passed the header, the index and the texts, which makes it the
    // block's length.
    header.unused = definitions.header_bytes.value_or(static_cast<uint32_t>(text_position));
    header.entry_count = definitions.entry_count.value_or(static_cast<int16_t>(definitions.entries.size()));
    header.code_table = table;
    header.index_offset = definitions.index_offset.value_or(static_cast<uint32_t>(definitions_header_size));
    header.window_fg = definitions.window_fg;
    header.window_bg = definitions.window_bg;

    ByteWriter w;
    w.raw(header.serialize());
    w.raw(index);
    w.raw(texts);
    return w.take();
}

std::vector<uint8_t> build_container(const BookSource& book, uint32_t book_offset)
{
    if (book.chapters.size() > 255)
        throw UnrepresentableBook("more than 255 chapters");
    // The layout follows the real number of chapters; an overridden chapter_count changes the
    // stored byte alone. A book without chapters takes the longer layout with an empty table.
    const bool single = book.chapters.size() == 1;
    const size_t prefix_size =
        single ? single_prefix_size + chapter_record_size : multi_prefix_size + book_header_size;

    // One buffer, the prefix filled in at the end: a book of 250 full chapters is 12 MB, and
    // neither a second copy nor the slack of a growing vector is wanted.
    const auto definitions_block =
        book.definitions ? build_definitions_block(*book.definitions) : std::vector<uint8_t>{};
    size_t expected = prefix_size + book.chapters.size() * chapter_record_size + definitions_block.size() +
                      (book.font ? book.font->size() : 0);
    for (const auto& chapter : book.chapters)
        expected += chapter.coded ? chapter.coded->size() : 0;
    // The zeros hold the prefix's place, so that out.size() is a position in the container from
    // the first text on.
    std::vector<uint8_t> out(prefix_size);
    out.reserve(expected);
    // Gives the offset of the next byte to be appended, so it must be called before the block's
    // bytes go in.
    const auto here = [&] { return absolute(book_offset, out.size()); };
    std::vector<ChapterRecord> records;
    for (const auto& chapter : book.chapters) {
        ChapterRecord record = chapter.record;
        record.code_table = chapter.code_table ? *chapter.code_table : choose_code_table(chapter.lines);
        const auto coded = chapter.coded ? *chapter.coded : encode_text(chapter.lines, record.code_table);
        record.text_offset = chapter.text_offset.value_or(here());
        record.text_length = chapter.text_length.value_or(coded_length(coded.size(), "a chapter"));
        out.insert(out.end(), coded.begin(), coded.end());
        records.push_back(record);
    }

    // The records can be written only after the texts, as their text_offset values come from the
    // loop above. With one chapter the record goes into the prefix instead.
    uint32_t chapter_table_offset = 0;
    if (!single) {
        chapter_table_offset = here();
        for (const auto& record : records) {
            const auto bytes = record.serialize();
            out.insert(out.end(), bytes.begin(), bytes.end());
        }
    }

    // 0 stays when the book has no definitions, and the reading side takes it as their absence;
    // font_offset below works alike.
    uint32_t definitions_offset = 0;
    if (book.definitions) {
        definitions_offset = here();
        out.insert(out.end(), definitions_block.begin(), definitions_block.end());
    }

    uint32_t font_offset = 0;
    if (book.font) {
        font_offset = here();
        out.insert(out.end(), book.font->begin(), book.font->end());
    }

    const auto& o = book.overrides;
    ContainerPrefix prefix;
    prefix.chapter_count = o.chapter_count.value_or(static_cast<uint8_t>(book.chapters.size()));
    prefix.definitions_offset = o.definitions_offset.value_or(definitions_offset);
    prefix.font_offset = o.font_offset.value_or(font_offset);
    ByteWriter w;
    w.raw(prefix.serialize());
    if (single) {
        w.raw(records.front().serialize());
    } else {
        w.u32(o.chapter_table_offset.value_or(chapter_table_offset));
        w.raw(book.header.serialize());
    }
    const auto front = w.take();
    // Overwrites the reserved bytes in place. `front` must be exactly prefix_size long: a longer
    // one would run over the first coded text.
    std::copy(front.begin(), front.end(), out.begin());
    return out;
}

} // namespace octavo::pack
