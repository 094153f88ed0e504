// The warnings that a source directory and a bound book give alike, of the words and
// definitions and of the book's fields; each caller names the places, in the author's files
// or in the bound book. A chapter's own lines are warned of by markup_checks.h.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pack/book_source.h"
#include "pack/problems.h"

namespace octavo::pack {

// A chapter's hypertext words, each with the number of its line.
using ChapterLinks = std::vector<std::pair<size_t, std::string>>;
// The words of its CP437 lines that make links on the screen: none in a program chapter,
// whose lines are never shown.
ChapterLinks chapter_links(const std::vector<std::string>& lines);

// Where a warning of check_words stands: a chapter's line, a definition's line (0: its heading).
struct WordPlaces {
    std::function<std::string(size_t chapter, size_t line)> chapter_line;
    std::function<std::string(size_t definition, size_t line)> definition_line;
};

// Each definition word that starts with a blank, each definition line that runs over its
// window's frame, and each hypertext word that no definition defines (every one when
// `definitions` is null).
void check_words(const std::vector<ChapterLinks>& links, const std::vector<DefinitionSource>* definitions,
                 const WordPlaces& places, Problems& problems);

// Where a warning of check_fields stands: the field of the header, of a chapter's record or
// of the definitions' header.
struct FieldWarningPlaces {
    std::function<std::string(std::string_view field)> header;
    std::function<std::string(size_t chapter, std::string_view field)> chapter;
    std::function<std::string(std::string_view field)> definitions;
};

// Each background of 8..15, which the reader shows as the colour 8 below it with blinking
// text, and a menu_column or menu_row where the chapter menu does not fit, with where the
// reader puts it instead. A place named twice (a field of [chapter_defaults]) is warned of
// once.
void check_fields(const BookSource& book, const FieldWarningPlaces& places, Problems& problems);

} // namespace octavo::pack
