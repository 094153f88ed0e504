// octavo-pack check: every problem of a book or its sources, with its place.
#include <filesystem>
#include <map>
#include <optional>
#include <ostream>

#include "pack/book_warnings.h"
#include "pack/bound_book.h"
#include "pack/commands.h"
#include "pack/markup_checks.h"
#include "pack/reader_file.h"
#include "pack/source_checks.h"
#include "pack/source_file.h"
#include "pack/sources.h"
#include "base/text.h"
#include "format/plain_text.h"

namespace octavo::pack {

namespace {

// The warnings of each chapter's lines, as its source file gives them.
void warn_of_chapters(const BoundBook& book, const std::string& name, Problems& problems)
{
    // Titles come from one vector and lines from another; the bound on both keeps each index valid
    // when their lengths differ.
    for (size_t i = 0; i < book.chapter_lines.size() && i < book.records.size(); ++i) {
        const std::string chapter = name + ": " + chapter_place(i, book.records[i].title);
        check_chapter_lines(
            book.chapter_lines[i],
            [&](size_t line, std::optional<size_t> index) { return line_place(chapter, line, index); }, problems);
    }
}

// The warnings of the words and definitions, as the sources give them.
void warn_of_words(const BookSource& source, const std::string& name, Problems& problems)
{
    // Filled in chapter order, so that position i here is chapter i, the index by which the first
    // function below finds the title.
    std::vector<ChapterLinks> links;
    for (const auto& chapter : source.chapters)
        links.push_back(chapter_links(chapter.lines));
    const WordPlaces places = {
        [&](size_t chapter, size_t line) {
            return line_place(name + ": " + chapter_place(chapter, source.chapters[chapter].record.title), line);
        },
        [&](size_t definition, size_t line) {
            // The definitions are dereferenced without a test, so this may be called only for a
            // book that has them.
            return line_place(name + ": " + definition_place(definition, source.definitions->entries[definition].word),
                              line);
        }};
    // A null pointer, not an empty list, tells the check that the book has no definitions.
    check_words(links, source.definitions ? &source.definitions->entries : nullptr, places, problems);
}

// The warnings of the header's, the chapters' and the definitions' fields, as the sources
// give them: "book header", "chapter 2 (Title)", "definitions", the field in the message.
void warn_of_fields(const BookSource& source, const std::string& name, Problems& problems)
{
    const FieldWarningPlaces places = {
        [&](std::string_view) { return name + ": book header"; },
        [&](size_t chapter, std::string_view) {
            return name + ": " + chapter_place(chapter, source.chapters[chapter].record.title);
        },
        [&](std::string_view) { return name + ": definitions"; }};
    check_fields(source, places, problems);
}

// Of a word defined twice, a to z in either case, the reader opens the later entry only.
void warn_of_words_defined_twice(const BoundBook& book, const std::string& name, Problems& problems)
{
    // From the folded word to the index, from 0, of its first entry: "Modem" and "modem" share one
    // key.
    std::map<std::string, size_t> first_of;
    for (size_t k = 0; k < book.definition_entries.size(); ++k) {
        const std::string& word = book.definition_entries[k].word;
        // An insertion leaves a key that exists alone, so the first entry stays the one referred
        // to: with the word at definitions 2, 5 and 9, both 5 and 9 are reported against 2.
        const auto [first, fresh] = first_of.emplace(upper_case(word), k);
        if (!fresh)
            problems.warn(name + ": " + definition_place(k, word),
                          "the word is defined before, at definition " + std::to_string(first->second + 1) + " (" +
                              utf8_from_cp437(book.definition_entries[first->second].word) +
                              "), a to z in either case: the reader opens only the later one");
    }
}

// Its problems, and every warning that its sources would give.
void check_bound_book(std::span<const uint8_t> file, uint64_t book_offset, const std::string& name,
                      Problems& problems)
{
    // Problems found while reading do not stop the checks below, which work on whatever could be
    // read.
    const auto book = read_bound_book(file, book_offset, name, problems);
    warn_of_chapters(book, name, problems);
    // Rebuilt once for the two checks that want the shape of sources; the other two work on the
    // bound book's own records and entries.
    const auto source = book_source_of(book);
    warn_of_fields(source, name, problems);
    warn_of_words(source, name, problems);
    warn_of_words_defined_twice(book, name, problems);
}

} // namespace

// Decides by what the path is: a directory is loaded and checked as sources, anything else is read
// whole and searched for the start of a book. The branches only add to the list of problems, a
// failed read included, so the messages, the summary line and the exit status all come from that
// one list at the end.
int run_check(const std::string& path, std::ostream& out, std::ostream& err, const BuildOptions& options)
{
    Problems problems;
    std::error_code ec;
    std::string error;
    // With an error code this does not throw: a path that does not exist gives false and goes on
    // to the read below, where the failure becomes a problem.
    if (std::filesystem::is_directory(path, ec)) {
        check_sources(load_sources(path, problems, options.transliterate), problems);
    } else if (const auto content = read_source(path, program_source, error)) {
        const std::vector<uint8_t> file(content->begin(), content->end());
        const auto start = find_book_start(file);
        // A start at or past the end means that nothing follows the program: in a file of 5000
        // bytes, offset 5000 leaves no byte for a book.
        if (start && start->offset >= file.size()) {
            problems.add(path, bare_program(file, *start) + ": there is no book to check");
        } else if (start) {
            // An unexpected program in front is one more problem, not the end of the check: the
            // book behind it is still read.
            if (const auto why = not_the_reader(file, *start))
                problems.add(path, *why);
            check_bound_book(file, start->offset, path, problems);
        } else {
            problems.add(path, "neither a Linux nor a DOS program: no book to check");
        }
    } else {
        problems.add(path, "cannot read the book: " + error);
    }
    // Under strict this is false for a run with warnings alone, although the list of problems
    // itself is empty; the summary below has to tell the two cases apart.
    const bool passed = report(problems, err, options.strict);
    const auto count = [](size_t n, const char* what) {
        return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
    };
    const size_t warnings = problems.warnings().size();
    const std::string shown = shown_name(path);
    // Two problems and one warning give "2 problems, 1 warning"; under strict the same run gives
    // "3 problems (1 warning counted as a problem under --strict)".
    if (problems.empty() && warnings == 0)
        out << shown << ": no problems found\n";
    else if (options.strict && warnings > 0) // they were told as errors
        out << shown << ": " << count(problems.list().size() + warnings, "problem") << " (" << count(warnings, "warning")
            << " counted as " << (warnings == 1 ? "a problem" : "problems") << " under --strict)\n";
    else
        out << shown << ": " << count(problems.list().size(), "problem") << ", " << count(warnings, "warning") << "\n";
    return passed ? 0 : 1;
}

} // namespace octavo::pack
