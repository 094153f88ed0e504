// The book as plain text: each chapter decoded in turn, rendered by the one plain-text rule.
#include "run/book_text.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <optional>

#include "format/cp437.h"
#include "base/heap.h"
#include "base/run_time_error.h"
#include "base/text.h"
#include "book/book.h"
#include "format/plain_text.h"
#include "platform/memory.h"
#include "run/self_verification.h"
#include "viewer/definition_window.h"
#include "viewer/definitions_index.h"

namespace octavo {

namespace {

PlainChapter read_chapter(Book& book, Heap& heap, int n)
{
    if (book.chapter_count() >= 2)
        open_chapter(book, heap, n, false);
    PlainChapter chapter{book.record_of_chapter(n).title, {}};
    LineTable table;
    decode_chapter(book, heap, table);
    for (int i = 1; i <= table.line_count; ++i)
        chapter.lines.emplace_back(table.line(i));
    table.block.reset();
    if (book.chapter_count() >= 2)
        release_current_record(book);
    return chapter;
}

// Into `definitions`, so that those read before a read error are kept.
void read_definitions_text(Book& book, Heap& heap, std::vector<PlainDefinition>& definitions)
{
    if (book.prefix.definitions_offset == 0)
        return;
    const DefinitionsBlock block{book.file, book.prefix.definitions_offset};
    const DefinitionIndex index = read_definition_index(block, heap);
    for (int k = 1; k <= index.entry_count; ++k) {
        const DefinitionEntry e = index.entry(k);
        // One the reader would refuse to show is left out here too.
        if (e.coded_size > max_definition_coded_size)
            continue;
        HeapBlock area(heap, definition_area_size);
        const LineArea lines(area.bytes());
        const int count = decode_definition(block, index, e, heap, lines);
        PlainDefinition d{e.word, {}};
        for (int i = 1; i <= count; ++i)
            d.lines.emplace_back(lines.line(i));
        definitions.push_back(std::move(d));
    }
}

// The chapter CHAPTER names, as the reader takes its argument; 0 when it names none.
int chapter_named(const std::string& typed, int count)
{
    const auto value = parse_number(typed);
    const int n = value ? static_cast<int>(static_cast<uint32_t>(*value) & 0xFF) : 0;
    return n >= 1 && n <= count ? n : 0;
}

std::string listing(const Book& book)
{
    std::string out;
    for (int n = 1; n <= book.chapter_count(); ++n) {
        char number[8];
        std::snprintf(number, sizeof number, "%3d  ", n);
        out += number + utf8_from_cp437(book.record_of_chapter(n).title) + "\n";
    }
    return out;
}

void report_error(const char* name, const RunTimeError& e, std::FILE* err)
{
    const std::string note = file_error_note(e);
    std::fprintf(err, "%s: %s\n", name, note.empty() ? error_text(e.code).c_str() : shown_name(note).c_str());
}

} // namespace

int write_book_text(const TextSource& source, const TextRequest& request, std::FILE* out, std::FILE* err)
{
    const char* name = source.program_name.c_str();
    std::string text;
    // The definitions are read at the H command: an error of theirs ends the run once the
    // chapters, which are readable, are written.
    std::optional<RunTimeError> definitions_error;
    try {
        MappedRegion memory(Heap::default_size);
        Heap heap(memory.bytes(), Heap::Contents::zeroed);
        if (!program_file_passes(heap, source.program_file)) {
            std::fprintf(err, "%s: %s\n", name, damaged_file_note);
            return 0;
        }
        Book book;
        read_container(book, heap, source.program_file, source.book_offset);
        const int count = book.chapter_count();
        if (request.what == TextRequest::What::list) {
            text = listing(book);
        } else if (request.chapter) {
            const int n = chapter_named(*request.chapter, count);
            if (n == 0) {
                std::fprintf(err, "%s: %s: no such chapter (the book has chapters 1 to %d)\n", name,
                             shown_name(*request.chapter).c_str(), count);
                close_book(book);
                return 2;
            }
            text = plain_chapter(read_chapter(book, heap, n));
        } else {
            PlainBook plain;
            for (int n = 1; n <= count; ++n)
                plain.chapters.push_back(read_chapter(book, heap, n));
            plain.title_lines = book_title_lines(book.header, static_cast<size_t>(count), plain.chapters.front().title);
            try {
                read_definitions_text(book, heap, plain.definitions);
            } catch (const RunTimeError& e) {
                definitions_error = e;
            }
            text = plain_book(plain);
        }
        close_book(book);
    } catch (const RunTimeError& e) {
        report_error(name, e, err);
        return 1;
    } catch (const std::bad_alloc&) {
        // The text is built in the process's own memory, beside the heap: when that runs
        // out it is the same overflow to the reader.
        report_error(name, RunTimeError{error_code::heap_overflow, {}, {}}, err);
        return 1;
    }
    if (std::fwrite(text.data(), 1, text.size(), out) != text.size() || std::fflush(out) != 0) {
        std::fprintf(err, "%s: standard output: %s\n", name, std::strerror(errno));
        return 1;
    }
    if (definitions_error) {
        report_error(name, *definitions_error, err);
        return 1;
    }
    return 0;
}

} // namespace octavo
