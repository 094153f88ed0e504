// The book's manifest (book.toml): reading it and the sources it names, checking them
// against the format's limits, and writing it back out.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "pack/book_source.h"
#include "pack/colours.h"
#include "pack/manifest_fields.h"
#include "pack/problems.h"

namespace octavo::pack {

constexpr const char* manifest_name = "book.toml";

// A chapter's hypertext words, each with the number of its line.
using ChapterLinks = std::vector<std::pair<size_t, std::string>>;
// The words of its CP437 lines that make links on the screen: none in a program chapter,
// whose lines are never shown.
ChapterLinks chapter_links(const std::vector<std::string>& lines);

// Where the manifest sets each one-byte field, by the field's name ("book.toml:20:1"). A
// field left out has no place: it takes its default.
using FieldPlaces = std::map<std::string, std::string, std::less<>>;

// A source directory read in: the book and where each part came from, for messages.
struct BookSources {
    BookSource book;
    std::string manifest_file;
    std::vector<std::string> chapter_files;          // one per chapter
    // Each chapter's lines (from 1, ascending) that held a tab, and the definitions file's:
    // such a line is longer in the book than the author sees it.
    std::vector<std::vector<size_t>> chapter_tabbed_lines;
    std::vector<size_t> definitions_tabbed_lines;
    std::vector<size_t> chapter_manifest_lines;      // the line of each [[chapter]]
    // Each chapter's hypertext words with their line numbers, for the definitions check.
    std::vector<ChapterLinks> chapter_links;
    std::string definitions_file;                    // empty: none
    // [definitions] (or a misspelling of it) was given and could not be read: a problem of
    // its own, which a warning for every hypertext word would bury.
    bool definitions_unread = false;
    std::string font_file;                           // empty: none
    std::vector<size_t> definition_heading_lines;
    // Where each field of [book], [chapter_defaults], each [[chapter]] and [definitions] is set.
    FieldPlaces header_places;
    FieldPlaces chapter_defaults_places;
    std::vector<FieldPlaces> chapter_places;         // one per chapter
    FieldPlaces definitions_places;
};

// Reads `dir`/book.toml and every file it names. Each problem is added with its place, and
// each warning of chapter markup that the reader shows otherwise than an author may mean;
// whatever could be read is returned. With `transliterate`, characters without a PC form
// are replaced from the table (transliteration.h) and each replacement is noted.
// `chapter_read` is given each chapter as it is read, with its file and the lines of it that
// held a tab.
using ChapterRead =
    std::function<void(ChapterSource&, const std::string& file, const std::vector<size_t>& tabbed_lines)>;
BookSources load_sources(const std::filesystem::path& dir, Problems& problems, bool transliterate = false,
                         const ChapterRead& chapter_read = {});

// The limits of the format on the texts (chapters, lines, coded sizes, definitions). A
// chapter already coded (see code_chapter) was checked when it was coded.
void check_sources(const BookSources& sources, Problems& problems);

// Where a warning of check_words stands: a chapter's line, a definition's line (0: its heading).
struct WordPlaces {
    std::function<std::string(size_t chapter, size_t line)> chapter_line;
    std::function<std::string(size_t definition, size_t line)> definition_line;
};

// The warnings that the sources and the bound book give alike: each definition word that
// starts with a blank, each definition line that runs over its window's frame, and each
// hypertext word that no definition defines (every one when `definitions` is null).
void check_words(const std::vector<ChapterLinks>& links, const std::vector<DefinitionSource>* definitions,
                 const WordPlaces& places, Problems& problems);

// Where a warning of check_fields stands: the field of the header, of a chapter's record or
// of the definitions' header.
struct FieldWarningPlaces {
    std::function<std::string(std::string_view field)> header;
    std::function<std::string(size_t chapter, std::string_view field)> chapter;
    std::function<std::string(std::string_view field)> definitions;
};

// The warnings of the book's fields that the sources and the bound book give alike: each
// background of 8..15, which the reader shows as the colour 8 below it with blinking text,
// and a menu_column or menu_row where the chapter menu does not fit, with where the reader
// puts it instead. A place named twice (a field of [chapter_defaults]) is warned of once.
void check_fields(const BookSource& book, const FieldWarningPlaces& places, Problems& problems);

// The limits on one chapter's text: its lines, their length, its coded size. The length of
// one of `tabbed_lines` is told as counted with its tabs expanded.
void check_chapter_text(const ChapterSource& chapter, const std::string& file, const std::vector<size_t>& tabbed_lines,
                        Problems& problems);

// Checks the chapter's text and replaces its lines by its code table and coded text,
// which take about a third of their memory. The build does this as each chapter is read.
void code_chapter(ChapterSource& chapter, const std::string& file, const std::vector<size_t>& tabbed_lines,
                  Problems& problems);

// What a field left out of the manifest stands for.
BookHeader default_header();
ChapterRecord default_chapter();
constexpr uint8_t default_window_fg = 15, default_window_bg = 2;

// The manifest that describes `book` as an author would write it: values that all
// chapters share under [chapter_defaults], values equal to the defaults left out; chapter
// i reads `chapter_files[i]`. Used to unpack a bound book.
std::string manifest_text(const BookSource& book, const std::vector<std::string>& chapter_files,
                          const std::string& definitions_file, const std::string& font_file);

// A field's value as the manifest writes it: a colour by name, a flag as true or false.
std::string manifest_value(FieldKind kind, uint8_t value, int max);
// A CP437 text as a TOML string.
std::string manifest_string(const std::string& cp437);

} // namespace octavo::pack
