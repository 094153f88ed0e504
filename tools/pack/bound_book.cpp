// Reading and checking a bound book.
#include "pack/bound_book.h"

#include <algorithm>
#include <array>

#include "pack/binding.h"
#include "pack/text_coding.h"
#include "format/byte_reader.h"
#include "format/decoder.h"
#include "format/elf_image.h"
#include "format/markup.h"
#include "format/plain_text.h"

namespace octavo::pack {

namespace {

// Reads a bound program file back into a BoundBook and reports what breaks the format's limits,
// going on after a problem where the remaining blocks can still be found. read_bound_book checks
// the sum, sets up the Area in which the book may lie and follows the offsets from the prefix to
// the chapters, definitions and font. The Checker puts the file's name before each message.
// book_source_of then turns the result into a source that the writer can lay out anew.
constexpr size_t sum_size = 4;

// The part of the file that the book's blocks may occupy: from book_offset to the sum.
struct Area {
    // Offsets are absolute positions in `file`; `end` is the first byte behind the area.
    std::span<const uint8_t> file;
    uint64_t begin, end;

    // Compares the size with the room left instead of adding it to the offset, which could wrap.
    // With begin 100 and end 200, 10 bytes at 190 fit and 11 do not; 0 bytes at 200 fit. An area
    // whose end lies before its begin holds nothing.
    bool holds(uint64_t offset, uint64_t size) const
    {
        return offset >= begin && offset <= end && size <= end - offset;
    }
    // Makes no check of its own: a range outside the file is undefined behaviour in subspan, so
    // holds() must have accepted it first.
    std::span<const uint8_t> at(uint64_t offset, uint64_t size) const
    {
        return file.subspan(static_cast<size_t>(offset), static_cast<size_t>(size));
    }
};

// As many of the `size` bytes at `offset` as the file holds.
std::span<const uint8_t> file_part(std::span<const uint8_t> file, uint64_t offset, uint64_t size)
{
    // Also keeps the subtraction below from wrapping for an offset past the end.
    if (offset >= file.size())
        return {};
    // Of 50 bytes asked for at 990 in a file of 1000, this gives the last 10. The limit is the
    // file's end, not the Area's, so the sum's bytes can be among them.
    return file.subspan(static_cast<size_t>(offset), static_cast<size_t>(std::min<uint64_t>(size, file.size() - offset)));
}

// Turns broken limits into problems without stopping the reading or changing a value. It keeps
// references to the name and the list, so both must outlive it.
class Checker {
public:
    Checker(const std::string& name, Problems& problems) : name_(name), problems_(problems) {}

    void add(const std::string& where, const std::string& message) { problems_.add(name_ + ": " + where, message); }

    // The limit itself is allowed. The value is unsigned, so a caller with a signed field must
    // rule out negative numbers before the cast.
    void at_most(const std::string& where, const std::string& what, uint64_t value, uint64_t max)
    {
        if (value > max)
            add(where, what + " is " + std::to_string(value) + " (at most " + std::to_string(max) + ")");
    }

    // Each line longer than a line of the line table holds.
    void line_lengths(const std::string& where, const std::vector<DecodedText::LongLine>& long_lines)
    {
        // Line indexes count from 0 and places from 1; line_place would take a 0 as "no line" and
        // leave it out.
        for (const auto& line : long_lines)
            add(line_place(where, line.index + 1), "the line is " + std::to_string(line.length) +
                                                       " characters long (at most " + std::to_string(max_line_length) +
                                                       ")");
    }

    // What the decoding of a text finds beyond the limits of its `max_lines`.
    void decoded(const std::string& where, const DecodedText& text, int max_lines)
    {
        if (text.line_count > static_cast<size_t>(max_lines))
            add(where, "the text has " + std::to_string(text.line_count) + " lines (at most " +
                           std::to_string(max_lines) + ")");
        line_lengths(where, text.long_lines);
        if (text.trailing > 0)
            add(where, std::to_string(text.trailing) + " characters after the last line end are never shown");
    }

    // Reports at the second sighting only, so a byte that stands in the table three times gives
    // one message, not two.
    void code_table(const std::string& where, const CodeTable& table)
    {
        std::array<int, 256> seen{};
        for (uint8_t b : table)
            if (++seen[b] == 2)
                add(where, "the code table holds byte " + std::to_string(b) + " more than once");
    }

private:
    const std::string& name_;
    Problems& problems_;
};

// `raw` and `h` are the same header, unparsed and parsed. The length bytes of the strings are
// taken from `raw`, so that they are judged as the file holds them.
void check_header(std::span<const uint8_t> raw, const BookHeader& h, Checker& check)
{
    // A title line takes 71 bytes, a length byte and 70 characters, so the three lengths stand at
    // 0, 71 and 142.
    for (int k = 0; k < 3; ++k)
        check.at_most("book header", "the length of title line " + std::to_string(k + 1), raw[71 * k], 70);
    check.at_most("book header", "the length of startup_program", raw[238], 70);
    check.at_most("book header", "the length of exit_program", raw[309], 70);
    check.at_most("book header", "title_align", h.title_align, 2);
    check.at_most("book header", "title_frame_style", h.title_frame_style, 9);
    check.at_most("book header", "title_placement", h.title_placement, 3);
    check.at_most("book header", "menu_frame_style", h.menu_frame_style, 4);
    check.at_most("book header", "menu_column", h.menu_column, 80);
    check.at_most("book header", "menu_row", h.menu_row, 25);
    // The fields are paired with their names so that a message can say which colour is above 15.
    const std::pair<const char*, uint8_t> colours[] = {
        {"title_frame_fg", h.title_frame_fg}, {"title_frame_bg", h.title_frame_bg}, {"shadow_fg", h.shadow_fg},
        {"title_text_fg", h.title_text_fg},   {"title_text_bg", h.title_text_bg},   {"screen_fg", h.screen_fg},
        {"screen_bg", h.screen_bg},           {"bottom_fg", h.bottom_fg},           {"bottom_bg", h.bottom_bg},
        {"help_fg", h.help_fg},               {"help_bg", h.help_bg},               {"menu_frame_fg", h.menu_frame_fg},
        {"menu_frame_bg", h.menu_frame_bg},   {"menu_text_fg", h.menu_text_fg},     {"menu_text_bg", h.menu_text_bg},
        {"menu_bar_fg", h.menu_bar_fg},       {"menu_bar_bg", h.menu_bar_bg},       {"menu_hotkey_fg", h.menu_hotkey_fg},
    };
    for (const auto& [field, value] : colours)
        check.at_most("book header", field, value, 15);
}

// Checks one chapter's record and decodes its text. `raw_record` must be the bytes that `r` was
// parsed from: its first byte is the title's length as stored.
std::vector<std::string> read_chapter(const Area& area, std::span<const uint8_t> raw_record,
                                      const ChapterRecord& r, const std::string& where, Checker& check)
{
    check.at_most(where, "the title's length", raw_record[0], chapter_title_capacity);
    const std::pair<const char*, uint8_t> colours[] = {
        {"text_fg", r.text_fg},   {"text_bg", r.text_bg},     {"emphasis_fg", r.emphasis_fg},
        {"link_fg", r.link_fg},   {"link_bg", r.link_bg},     {"status_fg", r.status_fg},
        {"status_bg", r.status_bg}};
    for (const auto& [field, value] : colours)
        check.at_most(where, field, value, 15);
    check.code_table(where, r.code_table);
    check.at_most(where, "text_length", r.text_length, max_text_length);
    // The reader reads no more than its buffer holds, and of a text that runs past the end
    // of the file the part inside it: that part is what it shows.
    const auto shown = file_part(area.file, r.text_offset, std::min<uint64_t>(r.text_length, max_text_length));
    // Decoded before the place of the text is checked, because the lines are returned even when
    // the text runs out of the book. What the decoder finds is reported only for a text that lies
    // inside, so a cut one gives a single message about its place.
    auto text = decode_text(shown, r.code_table, max_chapter_lines);
    // A text of 0 bytes is never read: where it points does not matter.
    if (r.text_length > 0 && !area.holds(r.text_offset, r.text_length))
        check.add(where, "the text (" + std::to_string(r.text_length) + " bytes at " + std::to_string(r.text_offset) +
                             ") lies outside the book");
    else
        check.decoded(where, text, max_chapter_lines);
    // The caller stores one list of lines per record, so a chapter with problems still returns
    // one, empty at worst. The move is spelled out because a member of a local is not moved by
    // itself.
    return std::move(text.lines);
}

// Fills the definitions part of `book`. A block whose header lies outside leaves
// definitions_header unset; an index outside leaves the header set and the entries empty.
void read_definitions(const Area& area, BoundBook& book, Checker& check)
{
    // The offsets inside the block count from here: with the block at 5000, an index_offset of 40
    // means byte 5040 of the file. The sum is made in 64 bits and so cannot wrap.
    const uint64_t base = book.prefix.definitions_offset;
    if (!area.holds(base, definitions_header_size)) {
        check.add("definitions", "the block's header lies outside the book");
        return;
    }
    const auto header = DefinitionsHeader::parse(area.at(base, definitions_header_size));
    book.definitions_header = header;
    check.code_table("definitions", header.code_table);
    check.at_most("definitions", "window_fg", header.window_fg, 15);
    check.at_most("definitions", "window_bg", header.window_bg, 15);
    // 0 or less defines no word.
    if (header.entry_count <= 0)
        return;
    // The cast is sound here only because counts of 0 or less have returned above.
    check.at_most("definitions", "entry_count", static_cast<uint64_t>(header.entry_count), max_definitions);
    // The reader reads the first entries only: the later words are not defined.
    const uint64_t index = base + header.index_offset;
    const uint64_t count = std::min<uint64_t>(static_cast<uint64_t>(header.entry_count), max_definitions);
    // Tests the whole index at once, which covers the at() call for each entry in the loop.
    if (!area.holds(index, count * definition_entry_size)) {
        check.add("definitions", "the index of " + std::to_string(count) + " entries lies outside the book");
        return;
    }
    for (uint64_t k = 0; k < count; ++k) {
        const auto raw = area.at(index + k * definition_entry_size, definition_entry_size);
        const auto e = DefinitionEntry::parse(raw);
        // The word is part of the place, so the entry is parsed before its limits are checked.
        const std::string where = definition_place(k, e.word);
        check.at_most(where, "the word's length", raw[0], max_word_length);
        check.at_most(where, "coded_size", e.coded_size, max_definition_coded_size);
        check.at_most(where, "definition_lines", e.definition_lines, max_definition_lines);
        check.at_most(where, "definition_width", e.definition_width, max_definition_width);
        // A text above the reader's buffer is not read: the reader says it is too long to show.
        bool read = e.coded_size <= max_definition_coded_size;
        std::vector<std::string> lines;
        // Only a text that passed the size limit is looked for in the file, so an oversized one is
        // reported for its size and not for its place as well.
        if (read && !area.holds(base + e.coded_offset, e.coded_size)) {
            check.add(where, "the text lies outside the book");
            read = false; // the reader's read of it fails: there is no text to show
        } else if (read) {
            auto text = decode_text(area.at(base + e.coded_offset, e.coded_size), header.code_table,
                                    max_definition_lines);
            check.decoded(where, text, max_definition_lines);
            lines = std::move(text.lines);
        }
        // The three lists grow together, also for a text that was not read, so that one index
        // serves them all. definition_read tells such a text from one that is really empty.
        book.definition_entries.push_back(e);
        book.definition_lines.push_back(std::move(lines));
        book.definition_read.push_back(read);
    }
}

} // namespace

// Takes an index from 0 and shows it from 1. The title is CP437 in the book and is converted for
// the message.
std::string chapter_place(size_t index, const std::string& title)
{
    return "chapter " + std::to_string(index + 1) + " (" + utf8_from_cp437(title) + ")";
}

std::string definition_place(size_t index, const std::string& word)
{
    return "definition " + std::to_string(index + 1) + " (" + utf8_from_cp437(word) + ")";
}

std::string line_place(const std::string& place, size_t line, std::optional<size_t> index)
{
    return place + (line > 0 ? ", line " + std::to_string(line) : "") +
           (index ? ", column " + std::to_string(*index + 1) : "");
}

BoundBook read_bound_book(std::span<const uint8_t> file, uint64_t book_offset, const std::string& name,
                          Problems& problems)
{
    Checker check(name, problems);
    BoundBook book;
    book.book_offset = book_offset;
    // The length comes first, so a file too short to have a sum gets one message, and the sums are
    // dereferenced only for a longer one. Neither problem ends the reading: a damaged book is
    // still taken apart as far as it goes.
    if (file.size() < min_program_file_size) {
        check.add("file", "the file is " + std::to_string(file.size()) +
                              " bytes, too short for the self-check (at least 517)");
    } else if (program_file_sum(file) != stored_sum(file)) {
        check.add("sum", "the covered bytes add up to " + std::to_string(*program_file_sum(file)) +
                             " but the last four bytes hold " + std::to_string(*stored_sum(file)) +
                             ": the file has been changed or damaged");
    }
    // The last four bytes are the sum and belong to no block: a file of 1000 bytes gives an end of
    // 996. A file shorter than the sum gets 0, as the subtraction would wrap.
    const Area area{file, book_offset, file.size() >= sum_size ? file.size() - sum_size : 0};
    // The 9 bytes are the fixed prefix. Without them no offset is known, so the book goes back
    // with nothing but its book_offset.
    if (!area.holds(book_offset, 9)) {
        check.add("prefix", "no book behind the program (it ends at " + std::to_string(book_offset) + ")");
        return book;
    }
    book.prefix = ContainerPrefix::parse(area.at(book_offset, container_prefix_size));
    // A count of 0 takes neither branch below, but the definitions and the font are still read. A
    // count above max_chapters is reported and then read in full.
    const int count = book.prefix.chapter_count;
    if (count == 0)
        check.add("prefix", "the book has no chapters");
    check.at_most("prefix", "chapter_count", static_cast<uint64_t>(count), max_chapters);

    // With one chapter its record follows the prefix directly: there is no table offset and no
    // book header, and book.header keeps its defaults.
    if (count == 1) {
        if (!area.holds(book_offset + 9, chapter_record_size)) {
            check.add("chapter 1", "the chapter record lies outside the book");
        } else {
            const auto raw = area.at(book_offset + 9, chapter_record_size);
            book.records.push_back(ChapterRecord::parse(raw));
            book.chapter_lines.push_back(
                read_chapter(area, raw, book.records[0], chapter_place(0, book.records[0].title), check));
        }
    } else if (count > 1) {
        // With more chapters the table's offset lies in bytes 9 to 12 and the book header from 13
        // on, both tested together here.
        if (!area.holds(book_offset + 9, 4 + book_header_size)) {
            check.add("book header", "the header lies outside the book");
            return book;
        }
        ByteReader r(area.at(book_offset + 9, 4));
        // Stands outside the 9 bytes parsed above, as only this layout has it, and is therefore
        // filled in separately.
        book.prefix.chapter_table_offset = r.u32();
        const auto raw_header = area.at(book_offset + 13, book_header_size);
        book.header = BookHeader::parse(raw_header);
        check_header(raw_header, book.header, check);
        const uint64_t table = book.prefix.chapter_table_offset;
        // Covers the whole table, so the records in the loop need no test of their own. If it
        // fails, records and chapter_lines both stay empty.
        if (!area.holds(table, uint64_t(count) * chapter_record_size)) {
            check.add("prefix", "the chapter table (" + std::to_string(count) + " records at " +
                                    std::to_string(table) + ") lies outside the book");
        } else {
            for (int i = 0; i < count; ++i) {
                const auto raw = area.at(table + uint64_t(i) * chapter_record_size, chapter_record_size);
                book.records.push_back(ChapterRecord::parse(raw));
                const std::string where = chapter_place(i, book.records.back().title);
                book.chapter_lines.push_back(read_chapter(area, raw, book.records.back(), where, check));
            }
        }
    }
    // An offset of 0 means that the book has no such block, here and for the font below, and is
    // not a problem.
    if (book.prefix.definitions_offset != 0)
        read_definitions(area, book, check);
    if (book.prefix.font_offset != 0) {
        if (!area.holds(book.prefix.font_offset, 4096)) {
            check.add("font", "the character set (4096 bytes at " + std::to_string(book.prefix.font_offset) +
                                  ") lies outside the book");
        } else {
            const auto f = area.at(book.prefix.font_offset, 4096);
            // Copied, so that the font does not depend on the caller's file bytes.
            book.font = std::vector<uint8_t>(f.begin(), f.end());
        }
    }
    return book;
}

// Takes over what the book says, not how it was laid out. The overrides stay unset, so the writer
// chooses code tables, offsets, lengths and definition sizes again, and the new container need not
// match the old one byte for byte.
BookSource book_source_of(const BoundBook& book)
{
    BookSource source;
    // A single-chapter book has no header in the file, so the source keeps the default one.
    if (book.records.size() != 1)
        source.header = book.header;
    for (size_t i = 0; i < book.records.size(); ++i) {
        ChapterSource c;
        c.record = book.records[i];
        // Any value but 0 counts as on and becomes 1, so a stored 255 is written back as 1.
        c.record.print_enabled = c.record.print_enabled ? 1 : 0;
        c.record.positions_enabled = c.record.positions_enabled ? 1 : 0;
        // Relies on read_bound_book having added one list of lines for each record.
        c.lines = book.chapter_lines[i];
        source.chapters.push_back(std::move(c));
    }
    // Depends on the header and not on the entries: a block that defines no word stays a block,
    // with its window colours.
    if (book.definitions_header) {
        DefinitionsSource defs;
        defs.window_fg = book.definitions_header->window_fg;
        defs.window_bg = book.definitions_header->window_bg;
        for (size_t k = 0; k < book.definition_entries.size(); ++k) {
            DefinitionSource d;
            d.word = book.definition_entries[k].word;
            d.lines = book.definition_lines[k];
            defs.entries.push_back(std::move(d));
        }
        source.definitions = std::move(defs);
    }
    source.font = book.font;
    return source;
}

} // namespace octavo::pack
