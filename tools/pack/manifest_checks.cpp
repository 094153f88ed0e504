// The sources against the format's limits, each problem at its place in the author's files.
#include "pack/manifest.h"

#include <map>
#include <set>

#include "pack/source_text.h"
#include "pack/text_coding.h"
#include "base/text.h"
#include "format/decoder.h"
#include "format/definition_records.h"

namespace octavo::pack {

namespace {

// Compares loaded sources with the size limits of the book format and looks for linked words that
// have no definition. check_sources is the entry point: it gathers the defined words in upper
// case, has check_definitions test the entries, then runs check_chapter on each chapter with that
// set. Nothing is changed or thrown; findings go to the shared Problems list, where exceeded
// limits are problems and undefined words are warnings.
void check_chapter(const ChapterSource& chapter, const std::string& file, Problems& problems,
                   const std::set<std::string>& defined, bool have_definitions)
{
    if (chapter.lines.size() > static_cast<size_t>(max_chapter_lines))
        problems.add(place_in(file, max_chapter_lines + 1),
                     "the chapter has " + std::to_string(chapter.lines.size()) + " lines (at most 790)");
    for (size_t i = 0; i < chapter.lines.size(); ++i) {
        const auto& line = chapter.lines[i];
        if (line.size() > max_line_length)
            problems.add(place_in(file, i + 1),
                         "the line is " + std::to_string(line.size()) + " characters long (at most 81)");
        if (line.find("~|") != std::string::npos)
            continue; // a literal line has no hypertext word
        // Looks at the first two bars only: "|ink| and |pen|" yields "ink", and "pen" is not
        // checked.
        const size_t p1 = line.find('|');
        const size_t p2 = p1 == std::string::npos ? p1 : line.find('|', p1 + 1);
        if (p2 == std::string::npos)
            continue;
        const std::string word = line.substr(p1 + 1, p2 - p1 - 1);
        // A longer word makes no link: a markup warning of its own.
        if (word.size() <= 30 && have_definitions && !defined.count(upper_case(word)))
            problems.warn(place_in(file, i + 1), "|" + utf8_text(word) + "| has no definition");
    }
    // Measures the text by actually encoding it with the table chosen for this chapter, since the
    // limit concerns coded bytes and not characters.
    const size_t coded = encode_text(chapter.lines, choose_code_table(chapter.lines)).size();
    if (coded > max_text_length)
        problems.add(file, "the chapter's coded text is " + std::to_string(coded) + " bytes (at most 50000)");
}

// Requires definitions to be present; check_sources calls it only in that case.
void check_definitions(const BookSources& sources, Problems& problems)
{
    const auto& defs = *sources.book.definitions;
    const std::string& file = sources.definitions_file;
    if (defs.entries.size() > static_cast<size_t>(max_definitions))
        problems.add(file, std::to_string(defs.entries.size()) + " definitions (at most 1500)");
    // All entries are counted before any is encoded, because they share one table. A table chosen
    // per entry would give other sizes.
    ByteCounts counts;
    for (const auto& e : defs.entries)
        counts.add(e.lines);
    const auto table = choose_code_table(counts);
    std::map<std::string, size_t> first_heading;
    for (size_t k = 0; k < defs.entries.size(); ++k) {
        const auto& e = defs.entries[k];
        // The heading list can be shorter than the entries, so a missing heading becomes 0 instead
        // of a read past the end.
        const size_t heading = k < sources.definition_heading_lines.size() ? sources.definition_heading_lines[k] : 0;
        const auto at = [&](size_t offset) { return place_in(file, heading + offset); };
        if (e.word.size() > 30)
            problems.add(at(0), "the word is " + std::to_string(e.word.size()) + " characters long (at most 30)");
        if (e.word.find('|') != std::string::npos)
            problems.add(at(0), "a word cannot hold a bar \"|\"");
        // The map keeps the first heading for a word, so later repeats all refer back to that
        // line.
        const auto [it, fresh] = first_heading.emplace(upper_case(e.word), heading);
        if (!fresh)
            problems.add(at(0), "\"" + utf8_text(e.word) + "\" is defined twice (first at line " +
                                    std::to_string(it->second) + ")");
        if (e.lines.size() > static_cast<size_t>(max_definition_lines))
            problems.add(at(0), "the definition has " + std::to_string(e.lines.size()) + " lines (at most 19)");
        for (size_t i = 0; i < e.lines.size(); ++i)
            if (e.lines[i].size() > static_cast<size_t>(max_definition_width))
                problems.add(at(i + 1), "the line is " + std::to_string(e.lines[i].size()) +
                                            " characters long (at most 80 in a definition)");
        const size_t coded = encode_text(e.lines, table).size();
        if (coded > max_definition_coded_size)
            problems.add(at(0), "the definition's coded text is " + std::to_string(coded) + " bytes (at most 2000)");
    }
}

} // namespace

void check_sources(const BookSources& sources, Problems& problems)
{
    const auto& book = sources.book;
    if (book.chapters.size() > static_cast<size_t>(max_chapters))
        problems.add(place_in(sources.manifest_file, sources.chapter_manifest_lines[max_chapters]),
                     std::to_string(book.chapters.size()) + " chapters (at most 250)");
    // Stays empty without definitions; the flag passed to check_chapter then suppresses the
    // lookup, so bars in such a book cause no warnings.
    std::set<std::string> defined;
    if (book.definitions) {
        for (const auto& e : book.definitions->entries)
            defined.insert(upper_case(e.word));
        check_definitions(sources, problems);
    }
    for (size_t i = 0; i < book.chapters.size(); ++i)
        check_chapter(book.chapters[i], sources.chapter_files[i], problems, defined, book.definitions.has_value());
}

} // namespace octavo::pack
