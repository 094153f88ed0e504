// A source directory read in: book.toml and the chapter, definitions and font files it
// names, as the book and where each part of it came from.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "pack/book_source.h"
#include "pack/book_warnings.h"
#include "pack/problems.h"

namespace octavo::pack {

// Where the manifest sets each one-byte field, by the field's name ("book.toml:20:1"). A
// field left out has no place: it takes its default.
using FieldPlaces = std::map<std::string, std::string, std::less<>>;

// The book and where each part came from, for messages.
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
// the warnings that reading tells: each chapter's lines (markup_checks.h), and the [book]
// fields that a book of one chapter does not use; whatever could be read is returned. With
// `transliterate`, characters without a PC form are replaced from the table
// (transliteration.h) and each replacement is noted. `chapter_read` is given each chapter as
// it is read, with its file and the lines of it that held a tab.
using ChapterRead =
    std::function<void(ChapterSource&, const std::string& file, const std::vector<size_t>& tabbed_lines)>;
BookSources load_sources(const std::filesystem::path& dir, Problems& problems, bool transliterate = false,
                         const ChapterRead& chapter_read = {});

} // namespace octavo::pack
