// octavo-pack rebind: a book from behind a DOS program to behind the Linux reader.
#include <limits>
#include <ostream>

#include "pack/binding.h"
#include "pack/bound_book.h"
#include "pack/commands.h"
#include "pack/output_file.h"
#include "pack/reader_file.h"
#include "pack/source_file.h"
#include "format/byte_reader.h"

namespace octavo::pack {

namespace {

uint32_t get_u32(const std::vector<uint8_t>& b, size_t at)
{
    ByteReader r(std::span<const uint8_t>(b).subspan(at, 4));
    return r.u32();
}

// Lowest byte first, whatever the host's byte order: 0x12345678 is stored as 78 56 34 12. The
// caller makes sure that four bytes exist at `at`.
void put_u32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Moves the absolute offset at `at` of `container` from the old start to the new one.
bool shift(std::vector<uint8_t>& container, size_t at, uint64_t old_start, uint64_t new_start,
           const std::string& what, std::string& error)
{
    const uint32_t old_value = get_u32(container, at);
    // This wraps when the old value lies before the book; the first half of the next test catches
    // that case. With the book moving from 1000 to 20000, an offset of 1500 is 500 into the book
    // and becomes 20500.
    const uint64_t in_book = uint64_t{old_value} - old_start;
    if (old_value < old_start || in_book >= container.size()) {
        error = what + " (" + std::to_string(old_value) + ") does not point into the book";
        return false;
    }
    // The sum is made in 64 bits, so it can be compared with the limit before it is narrowed to
    // the field's 32.
    if (new_start + in_book > std::numeric_limits<uint32_t>::max()) {
        error = what + " would lie beyond 4 GiB";
        return false;
    }
    put_u32(container, at, static_cast<uint32_t>(new_start + in_book));
    return true;
}

// A chapter record's text_offset, at `record` of `container`. That of an empty text is
// never read: where it does not point into the book it is left as it is.
bool shift_text_offset(std::vector<uint8_t>& container, size_t record, uint64_t old_start, uint64_t new_start,
                       const std::string& what, std::string& error)
{
    // The offset takes bytes 66 to 69 of the record, and the two bytes behind it are both zero for
    // an empty text. An empty text whose offset does lie in the book is shifted like the others.
    const size_t at = record + 66;
    const uint32_t old_value = get_u32(container, at);
    const bool empty = container[record + 70] == 0 && container[record + 71] == 0;
    if (empty && (old_value < old_start || old_value - old_start >= container.size()))
        return true;
    return shift(container, at, old_start, new_start, what, error);
}

// Works on the container in place, and a failure can come after some offsets are already moved, so
// the caller must then drop the container. Each field's bounds are tested before it is read,
// because `get_u32` and `put_u32` test nothing.
bool shift_offsets(std::vector<uint8_t>& c, uint64_t old_start, uint64_t new_start, std::string& error)
{
    if (c.size() < 9) {
        error = "no container prefix at the book's start";
        return false;
    }
    const uint8_t count = c[0];
    if (count == 0 || count > 250) {
        error = "the byte at the book's start gives " + std::to_string(count) + " chapters";
        return false;
    }
    // A zero offset stays zero; shifting it would either fail or turn it into a real place.
    for (const auto& [at, what] : {std::pair<size_t, const char*>{1, "definitions_offset"}, {5, "font_offset"}})
        if (get_u32(c, at) != 0 && !shift(c, at, old_start, new_start, what, error))
            return false;
    // A single chapter has its 81-byte record right behind the 9-byte prefix. With more chapters,
    // those bytes begin with the offset of a table of records instead.
    if (count == 1) {
        if (c.size() < 9 + 81) {
            error = "the chapter record is cut off";
            return false;
        }
        return shift_text_offset(c, 9, old_start, new_start, "the chapter's text_offset", error);
    }
    if (c.size() < 13 || get_u32(c, 9) < old_start) {
        error = "the chapter table does not lie in the book";
        return false;
    }
    // Taken before the shift below overwrites the field. It is relative to the book, so it still
    // finds the records afterwards.
    const uint64_t table = get_u32(c, 9) - old_start;
    // Covers every record at once, so the loop below needs no check of its own: three chapters
    // need 243 bytes from the table's start.
    if (table + uint64_t{count} * 81 > c.size()) {
        error = "the chapter table does not lie in the book";
        return false;
    }
    if (!shift(c, 9, old_start, new_start, "chapter_table_offset", error))
        return false;
    for (uint64_t i = 0; i < count; ++i)
        if (!shift_text_offset(c, static_cast<size_t>(table + i * 81), old_start, new_start,
                   "chapter " + std::to_string(i + 1) + "'s text_offset", error))
            return false;
    return true;
}

} // namespace

int run_rebind(const std::string& old_book, const std::string& new_book, const std::optional<uint64_t>& offset,
               const std::optional<std::string>& reader, bool force, std::ostream& err)
{
    const auto fail = [&](const std::string& where, const std::string& message) {
        err << "octavo-pack: " << shown_name(where) << ": " << message << "\n";
        return 1;
    };
    const auto reader_path = reader ? reader : default_reader_path();
    const InputFile inputs[] = {{"the old book", old_book}, {"the reader", reader_path.value_or("")}};
    // Tested before anything is read, so that the result cannot replace the old book or the reader
    // it is made from.
    if (const auto why = output_is_input(new_book, inputs))
        return fail(new_book, *why);
    std::string error;
    const auto content = read_source(old_book, program_source, error);
    if (!content)
        return fail(old_book, "cannot read the book: " + error);
    const std::vector<uint8_t> old(content->begin(), content->end());

    // This holds with --offset and --force too. A start at or past the end of the file means a
    // program with nothing behind it.
    if (const auto start = find_book_start(old); start && !start->dos)
        return fail(old_book, start->offset >= old.size()
                                  ? "a Linux reader with no book bound to it: there is nothing to rebind; nothing written"
                                  : "already a book for Linux, bound to its reader: there is nothing to rebind; "
                                    "nothing written");
    // Of a file that is no DOS program at all, its size and sum say nothing worth telling.
    const auto mz = mz_image_length(old);
    // Both orders of the two letters count as a DOS mark. It only chooses the wording of the
    // message; `mz` decides whether there is a usable header.
    const bool marked = old.size() >= 2 && ((old[0] == 'M' && old[1] == 'Z') || (old[0] == 'Z' && old[1] == 'M'));
    if (!offset && !mz)
        return fail(old_book, std::string(marked ? "not a DOS program: its DOS program header is cut short"
                                                 : "not a DOS program: it has no DOS program header (\"MZ\")") +
                                  "; if a book lies in it all the same, give its place with --offset N");
    if (old.size() < min_program_file_size)
        return fail(old_book, "too short to hold a program, a book and its sum");
    // --force passes over this comparison only; the checks on the start and on the offsets still
    // apply.
    if (program_file_sum(old) != stored_sum(old) && !force)
        return fail(old_book, "the sum at the end does not match: the file has been changed or damaged "
                              "(--force rebinds it all the same)");

    const uint64_t start = offset ? *offset : *mz;
    // A place given with --offset is not held to this test. The inner condition keeps `old[start]`
    // from being read past the end and hands over 0 instead.
    if (!offset && !dos_book_can_start(start, old.size(), start < old.size() ? old[start] : 0))
        return fail(old_book, "the DOS header puts the book at " + std::to_string(start) +
                                  ", where none starts; give its place with --offset N");
    // At least the 9-byte prefix and the 4-byte sum must follow the start: in a file of 100 bytes,
    // 87 is the last start that passes.
    if (start > old.size() || old.size() - start < 9 + 4) // no sum that wraps around
        return fail(old_book, "the offset " + std::to_string(start) + " lies beyond the book");

    // Told only now, so that trouble with the old book is reported first, even where no reader is
    // installed.
    if (!reader_path)
        return fail("reader", "no reader program: none beside octavo-pack and none on PATH (use --reader)");
    const auto image = load_reader(*reader_path, error);
    if (!image)
        return fail(*reader_path, error);

    // The last four bytes are the old file's sum, which does not belong to the book and is left
    // behind.
    std::vector<uint8_t> container(old.begin() + static_cast<long>(start), old.end() - 4);
    // Offsets count from the start of the file, and the book will follow the image directly, so
    // the image's size is the new start.
    if (!shift_offsets(container, start, image->size(), error))
        return fail(old_book, error + (offset ? "" : "; if the book starts elsewhere than the DOS header says, "
                                                     "give its place with --offset N"));
    const auto bound = bind_container(*image, container);

    // The bound result is read back before it is written. What that finds is passed on as warnings
    // and stops nothing: the file is still written and the exit status stays 0.
    Problems problems;
    read_bound_book(bound, image->size(), new_book, problems);
    for (const auto& p : problems.list())
        err << "octavo-pack: warning: " << p.place << ": " << p.message << "\n";
    // The first and only write, so each failure above leaves `new_book` as it was. The `true`
    // makes the result executable, as it is the reader and its book in one.
    if (!write_file_atomically(new_book, bound, true, error)) {
        err << "octavo-pack: " << error << "\n"; // it names the file
        return 1;
    }
    return 0;
}

} // namespace octavo::pack
