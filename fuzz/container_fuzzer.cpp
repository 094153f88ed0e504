// Fuzzes the container reader: the prefix, header and chapter table, every chapter opened
// and decoded, the heap back where it was after each one.
#include "fuzz_book.h"
#include "book/book.h"
#include "book/line_table.h"

using namespace octavo;

namespace {

// The steps of showing a chapter up to the viewer: decode into the LineTable, release
// the coded text, check what was stored, release the table.
void decode_current_chapter(Reader& r)
{
    Book& book = r.book;
    FUZZ_REQUIRE(book.coded_length <= max_text_length);
    LineTable& table = r.line_table;
    table.block = HeapBlock(r.heap, line_table_size);
    table.line_count = decode_lines(table.area(), book.coded_text.bytes().first(book.coded_length),
                                    book.current_record.code_table);
    book.coded_text.reset();
    FUZZ_REQUIRE(table.line_count >= 0 && table.line_count <= max_chapter_lines);
    for (int n = 1; n <= table.line_count; ++n)
        FUZZ_REQUIRE(table.line(n).size() <= max_line_length);
    table.block.reset();
    table.line_count = 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::program_file().replace(fuzz::program_file_for({data, size}));
    ScriptedPlatform platform;
    auto reader = fuzz::make_reader(platform);
    Reader& r = *reader;
    try {
        read_container(r.book, r.heap, r.args.program_file, r.book_offset);
        const uint8_t count = r.book.chapter_count();
        FUZZ_REQUIRE(count >= 1 && count <= max_chapters);
        if (count == 1) {
            // the header, and the chapter's record and coded text read with it
            FUZZ_REQUIRE(r.heap.blocks_in_use() == 3);
            decode_current_chapter(r);
            release_current_record(r.book);
            FUZZ_REQUIRE(r.heap.blocks_in_use() == 1);
        } else {
            const size_t before = r.heap.bytes_in_use();
            for (int n = 1; n <= count; ++n) {
                open_chapter(r.book, r.heap, n, n % 2 == 0);
                decode_current_chapter(r);
                release_current_record(r.book);
                FUZZ_REQUIRE(r.heap.bytes_in_use() == before);
            }
        }
    } catch (const RunTimeError&) {
        // a damaged book ends the run through the error report: a decided end
    }
    return 0;
}
