// A source directory against the format's limits, each problem at its place in the author's
// files, and the warnings of its fields and words at theirs.
#include "pack/source_checks.h"

#include <algorithm>
#include <map>

#include "pack/book_warnings.h"
#include "pack/text_coding.h"
#include "base/text.h"
#include "format/decoder.h"
#include "format/definition_records.h"
#include "format/markup.h"
#include "format/plain_text.h"

namespace octavo::pack {

namespace {

// "at most 1500": a limit of the format, as the messages give it.
std::string at_most(size_t limit) { return "at most " + std::to_string(limit); }

// A tab widens a line past what the author sees: its length is told as the book counts it.
std::string line_too_long(size_t length, bool tabbed, const std::string& limit)
{
    return "the line is " + std::to_string(length) + " characters long" + (tabbed ? " with its tabs expanded" : "") +
           " (" + limit + ")";
}

bool holds(const std::vector<size_t>& ascending, size_t n)
{
    return std::binary_search(ascending.begin(), ascending.end(), n);
}

void check_definitions(const BookSources& sources, Problems& problems)
{
    const auto& defs = *sources.book.definitions;
    const std::string& file = sources.definitions_file;
    if (defs.entries.size() > static_cast<size_t>(max_definitions)) {
        // Told at the first heading past the limit, where the file would have to end.
        const size_t first_past = static_cast<size_t>(max_definitions);
        const size_t heading =
            first_past < sources.definition_heading_lines.size() ? sources.definition_heading_lines[first_past] : 0;
        problems.add(place_in(file, heading),
                     std::to_string(defs.entries.size()) + " definitions (" + at_most(max_definitions) + ")");
    }
    ByteCounts counts;
    for (const auto& e : defs.entries)
        counts.add(e.lines);
    const auto table = choose_code_table(counts);
    std::map<std::string, size_t> first_heading;
    for (size_t k = 0; k < defs.entries.size(); ++k) {
        const auto& e = defs.entries[k];
        const size_t heading = k < sources.definition_heading_lines.size() ? sources.definition_heading_lines[k] : 0;
        const auto at = [&](size_t offset) { return place_in(file, heading + offset); };
        // A link's word is what stands between its two bars: none reaches a longer one, or one with a bar.
        if (e.word.size() > static_cast<size_t>(max_word_length))
            problems.add(at(0), "the word is " + std::to_string(e.word.size()) + " characters long (" +
                                    at_most(max_word_length) + ")");
        if (e.word.find(word_mark) != std::string::npos)
            problems.add(at(0), "a word cannot hold a bar \"|\"");
        const auto [it, fresh] = first_heading.emplace(upper_case(e.word), heading);
        if (!fresh)
            problems.add(at(0), "\"" + utf8_from_cp437(e.word) + "\" is defined twice (first at line " +
                                    std::to_string(it->second) + ")");
        if (e.lines.size() > static_cast<size_t>(max_definition_lines))
            problems.add(at(0), "the definition has " + std::to_string(e.lines.size()) + " lines (" +
                                    at_most(max_definition_lines) + ")");
        for (size_t i = 0; i < e.lines.size(); ++i)
            if (e.lines[i].size() > static_cast<size_t>(max_definition_width))
                problems.add(at(i + 1), line_too_long(e.lines[i].size(),
                                                      holds(sources.definitions_tabbed_lines, heading + i + 1),
                                                      at_most(max_definition_width) + " in a definition"));
        const size_t coded = encode_text(e.lines, table).size();
        if (coded > max_definition_coded_size)
            problems.add(at(0), "the definition's coded text is " + std::to_string(coded) + " bytes (" +
                                    at_most(max_definition_coded_size) + ")");
    }
}

// The number (from 1) of the first line that takes the coded text of `lines` past
// `max_bytes`. Each line's codes follow the codes before it, so the prefixes' sizes grow with
// them and a binary search finds it.
size_t first_line_past(std::span<const std::string> lines, const CodeTable& table, size_t max_bytes)
{
    size_t fitting = 0, past = lines.size(); // the prefix of `past` lines is too long, of `fitting` not
    while (past - fitting > 1) {
        const size_t middle = fitting + (past - fitting) / 2;
        if (encode_text(lines.first(middle), table).size() > max_bytes)
            past = middle;
        else
            fitting = middle;
    }
    return past;
}

// The limits on one chapter's text: its lines, their length, its coded size. The length of
// one of `tabbed_lines` is told as counted with its tabs expanded.
void check_chapter_limits(const ChapterSource& chapter, const std::string& file, const std::vector<size_t>& tabbed_lines,
                          Problems& problems)
{
    if (chapter.lines.size() > static_cast<size_t>(max_chapter_lines))
        problems.add(place_in(file, max_chapter_lines + 1),
                     "the chapter has " + std::to_string(chapter.lines.size()) + " lines (" +
                         at_most(max_chapter_lines) + ")");
    for (size_t i = 0; i < chapter.lines.size(); ++i)
        if (chapter.lines[i].size() > max_line_length)
            problems.add(place_in(file, i + 1),
                         line_too_long(chapter.lines[i].size(), holds(tabbed_lines, i + 1), at_most(max_line_length)));
    const auto table = choose_code_table(chapter.lines);
    const size_t coded = encode_text(chapter.lines, table).size();
    if (coded > max_text_length)
        problems.add(place_in(file, first_line_past(chapter.lines, table, max_text_length)),
                     "the chapter's coded text is " + std::to_string(coded) +
                         " bytes (" + at_most(max_text_length) + "): this line is the first that does not fit");
}

// Where the manifest sets `field`: in its own table, else in `fallback` ([chapter_defaults]
// for a chapter); a field set nowhere has its default, and the manifest as its place.
std::string field_place(const FieldPlaces& own, const FieldPlaces* fallback, std::string_view field,
                        const std::string& manifest)
{
    if (const auto it = own.find(field); it != own.end())
        return it->second;
    return fallback ? field_place(*fallback, nullptr, field, manifest) : manifest;
}

} // namespace

void code_chapter(ChapterSource& chapter, const std::string& file, const std::vector<size_t>& tabbed_lines,
                  Problems& problems)
{
    check_chapter_limits(chapter, file, tabbed_lines, problems);
    chapter.code_table = choose_code_table(chapter.lines);
    chapter.coded = encode_text(chapter.lines, *chapter.code_table);
    chapter.coded->shrink_to_fit();
    std::vector<std::string>().swap(chapter.lines); // its memory too, not only its strings
}

void check_sources(const BookSources& sources, Problems& problems)
{
    const auto& book = sources.book;
    if (book.chapters.size() > static_cast<size_t>(max_chapters))
        problems.add(place_in(sources.manifest_file, sources.chapter_manifest_lines[max_chapters]),
                     std::to_string(book.chapters.size()) + " chapters (" + at_most(max_chapters) + ")");
    if (book.definitions)
        check_definitions(sources, problems);
    for (size_t i = 0; i < book.chapters.size(); ++i)
        if (!book.chapters[i].coded)
            check_chapter_limits(book.chapters[i], sources.chapter_files[i], sources.chapter_tabbed_lines[i], problems);
    const std::string& manifest = sources.manifest_file;
    check_fields(book,
                 {[&](std::string_view field) { return field_place(sources.header_places, nullptr, field, manifest); },
                  [&](size_t chapter, std::string_view field) {
                      static const FieldPlaces none;
                      const auto& places = sources.chapter_places;
                      const auto& own = chapter < places.size() ? places[chapter] : none;
                      return field_place(own, &sources.chapter_defaults_places, field, manifest);
                  },
                  [&](std::string_view field) {
                      return field_place(sources.definitions_places, nullptr, field, manifest);
                  }},
                 problems);
    if (sources.definitions_unread)
        return;
    const WordPlaces places = {
        [&](size_t chapter, size_t line) { return place_in(sources.chapter_files[chapter], line); },
        [&](size_t definition, size_t line) {
            const auto& headings = sources.definition_heading_lines;
            return place_in(sources.definitions_file, (definition < headings.size() ? headings[definition] : 0) + line);
        }};
    check_words(sources.chapter_links, book.definitions ? &book.definitions->entries : nullptr, places, problems);
}

} // namespace octavo::pack
