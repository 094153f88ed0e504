// octavo-pack unpack: a bound book back into its sources.
#include <array>
#include <cctype>
#include <cstdio>
#include <map>
#include <ostream>

#include "pack/bound_book.h"
#include "pack/commands.h"
#include "pack/definitions_file.h"
#include "pack/manifest_fields.h"
#include "pack/manifest_writing.h"
#include "pack/output_file.h"
#include "pack/reader_file.h"
#include "pack/source_file.h"
#include "pack/source_text.h"
#include "base/text.h"
#include "format/plain_text.h"

namespace octavo::pack {

namespace {

// A letter of CP437 past ASCII in lower-case ASCII: accents dropped, "æ" as "ae", "ß" as
// "ss", a Greek letter by its Latin one ("Θ" as "th"); empty for a sign, a line or a block.
std::string_view ascii_letter(uint8_t byte)
{
    // 0x80..0xA7: the accented Latin letters, æ, ƒ and the ordinal letters ª º.
    constexpr std::array<std::string_view, 40> latin = {
        "c", "u", "e", "a", "a", "a", "a", "c", "e", "e", "e", "i", "i", "i", "a", "a", "e", "ae", "ae", "o",
        "o", "o", "u", "u", "y", "o", "u", "", "", "", "", "f", "a", "i", "o", "u", "n", "n", "a", "o"};
    // 0xE0..0xEE: α ß Γ π Σ σ µ τ Φ Θ Ω δ ∞ φ ε.
    constexpr std::array<std::string_view, 15> greek = {"a", "ss", "g", "p", "s", "s", "m", "t",
                                                        "f", "th", "o", "d", "", "f", "e"};
    if (byte >= 0x80 && byte < 0x80 + latin.size())
        return latin[byte - 0x80];
    if (byte >= 0xE0 && byte < 0xE0 + greek.size())
        return greek[byte - 0xE0];
    return byte == 0xFC ? "n" : ""; // superscript n
}

// The first word of a CP437 title in lower-case ASCII, every letter of it kept (see
// ascii_letter), 24 characters at most: "welcome" for "Welcome to Octavo", "grosse" for
// "Größe und Maß", "chapter" for a title without letters. ASCII, so that the names are the
// same on every system and in every shell.
std::string title_word(const std::string& title)
{
    constexpr size_t longest_word = 24;
    std::string word;
    for (const char ch : title) {
        const auto byte = static_cast<uint8_t>(ch);
        const std::string_view letter = std::isalnum(byte) ? std::string_view(&ch, 1) : ascii_letter(byte);
        if (letter.empty() && !word.empty())
            break;
        for (const char l : letter)
            word.push_back(static_cast<char>(std::tolower(static_cast<uint8_t>(l))));
        if (word.size() >= longest_word) {
            word.resize(longest_word);
            break;
        }
    }
    return word.empty() ? "chapter" : word;
}

// "01-welcome.txt": numbered, so that the names sort as the chapters stand and never clash.
std::string chapter_file_name(size_t i, size_t count, const std::string& title)
{
    char number[8];
    std::snprintf(number, sizeof number, count >= 100 ? "%03zu" : "%02zu", i + 1);
    return std::string(number) + "-" + title_word(title) + ".txt";
}

// A text of book.toml cannot hold character code 234 (Ω): in a chapter's text it ends the line.
void warn_of_line_end(const std::string& text, const std::string& what, const std::string& where,
                      Problems& problems)
{
    const std::string omega = utf8_from_cp437(std::string(1, static_cast<char>(line_end)));
    if (text.find(static_cast<char>(line_end)) != std::string::npos)
        problems.warn(where, what + " holds character code 234 (" + omega + "), which book.toml cannot hold: " +
                                 "build refuses it");
}

// What the source form cannot say exactly: building the sources again differs there, or
// build refuses them.
void note_losses(const BoundBook& book, const BookSource& source, Problems& problems, const std::string& name)
{
    for (size_t i = 0; i < source.chapters.size(); ++i)
        for (size_t n = 0; n < source.chapters[i].lines.size(); ++n)
            if (source.chapters[i].lines[n].find('\0') != std::string::npos)
                problems.warn(name + ": chapter " + std::to_string(i + 1) + ", line " + std::to_string(n + 1),
                              "character code 0 is written as a blank");
    const std::pair<std::string, const std::string&> header_texts[] = {
        {"title line 1", source.header.title_lines[0]}, {"title line 2", source.header.title_lines[1]},
        {"title line 3", source.header.title_lines[2]}, {"startup_program", source.header.startup_program},
        {"exit_program", source.header.exit_program}};
    for (const auto& [field, text] : header_texts)
        warn_of_line_end(text, field, name + ": book header", problems);
    for (size_t i = 0; i < source.chapters.size(); ++i)
        warn_of_line_end(source.chapters[i].record.title, "the title", name + ": chapter " + std::to_string(i + 1),
                         problems);
    if (!source.definitions)
        return;
    // The word as the definitions file reads it back, a to z in either case: the first entry of each.
    std::map<std::string, size_t> first_of;
    for (size_t k = 0; k < source.definitions->entries.size(); ++k) {
        const auto& d = source.definitions->entries[k];
        const auto& e = book.definition_entries[k];
        const std::string where = name + ": definition " + std::to_string(k + 1);
        const std::string word = d.word.substr(0, d.word.find_last_not_of(' ') + 1);
        if (word.empty())
            problems.warn(where, "the word is empty: build refuses a heading without a word");
        else if (word.size() < d.word.size())
            problems.warn(where, "the blanks at the end of the word \"" + utf8_from_cp437(d.word) +
                                     "\" are dropped by the definitions file");
        const auto [first, fresh] = first_of.emplace(upper_case(word), k);
        if (!fresh && !word.empty())
            problems.warn(where, "the word \"" + utf8_from_cp437(d.word) + "\" is defined before, at definition " +
                                     std::to_string(first->second + 1) + " (\"" +
                                     utf8_from_cp437(source.definitions->entries[first->second].word) +
                                     "\"), a to z in either case: build refuses a word defined twice");
        size_t longest = 0;
        for (const auto& line : d.lines) {
            longest = std::max(longest, line.size());
            if (line.starts_with("=="))
                problems.warn(where, "a line starting with \"==\" reads as a heading in the definitions file");
        }
        if (!d.lines.empty() && d.lines.back().empty())
            problems.warn(where, "empty lines at the end are dropped by the definitions file");
        if (e.definition_lines != d.lines.size() || e.definition_width != std::min<size_t>(longest, 255))
            problems.warn(where, "its window size (" + std::to_string(e.definition_width) + " by " +
                                     std::to_string(e.definition_lines) + ") becomes the size of its text");
    }
}

} // namespace

int run_unpack(const std::string& book_path, const std::string& dir, bool force, std::ostream& err)
{
    std::string error;
    const auto content = read_source(book_path, program_source, error);
    if (!content) {
        err << "octavo-pack: " << shown_name(book_path) << ": cannot read the book: " << error << "\n";
        return 1;
    }
    const std::vector<uint8_t> file(content->begin(), content->end());
    const auto start = find_book_start(file);
    if (!start) {
        err << "octavo-pack: " << shown_name(book_path) << ": neither a Linux nor a DOS program: no book to unpack\n";
        return 1;
    }
    if (start->offset >= file.size()) {
        err << "octavo-pack: " << shown_name(book_path) << ": " << bare_program(file, *start)
            << ": there is no book to unpack\n";
        return 1;
    }
    Problems problems;
    // Unpacking is the way to bind such a book to the reader again: said, not refused.
    if (const auto why = not_the_reader(file, *start))
        problems.warn(book_path, *why);
    const auto book = read_bound_book(file, start->offset, book_path, problems);
    if (!problems.empty() && !force) {
        report(problems, err);
        err << "octavo-pack: " << shown_name(book_path) << ": not unpacked; --force unpacks what can be read\n";
        return 1;
    }
    if (const auto why = used_directory(dir)) {
        err << "octavo-pack: " << shown_name(dir) << ": " << *why << "; unpack into a new directory\n";
        return 1;
    }
    const auto source = book_source_of(book);
    note_losses(book, source, problems, book_path);
    report(problems, err);

    std::vector<std::pair<std::string, std::string>> files;
    std::vector<std::string> chapter_files;
    for (size_t i = 0; i < source.chapters.size(); ++i) {
        chapter_files.push_back(chapter_file_name(i, source.chapters.size(), source.chapters[i].record.title));
        files.emplace_back(chapter_files.back(), utf8_lines(source.chapters[i].lines));
    }
    const std::string definitions_file = source.definitions ? "definitions.txt" : "";
    if (source.definitions)
        files.emplace_back(definitions_file, utf8_lines(definitions_lines(source.definitions->entries)));
    const std::string font_file = source.font ? "font.bin" : "";
    if (source.font)
        files.emplace_back(font_file, std::string(source.font->begin(), source.font->end()));
    files.emplace_back(manifest_name, manifest_text(source, chapter_files, definitions_file, font_file));
    return write_source_directory(dir, files, err) ? 0 : 1;
}

} // namespace octavo::pack
