// A book as plain text for a person: lines without their markup, each PC character as the
// screen shows it, in UTF-8 with LF line ends. The one rendering that printing to a file,
// the reader's text output and octavo-pack's text export share.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "format/book_records.h"

namespace octavo {

// --- one line ------------------------------------------------------------------------------
// Whether the line prints as it stands: a "~|" anywhere in it, past the 80 characters that
// the screen reads too.
bool is_printed_literal(std::string_view line);
// A chapter line's printable form, in PC characters: a line holding "~|" loses only that
// tilde; any other loses its bars and back-quotes. Nothing is cut.
std::string plain_line(std::string_view line);
// PC characters as UTF-8, each as its glyph.
std::string utf8_from_cp437(std::string_view cp437);

// --- chapters and the book ---------------------------------------------------------------------
// The command line of a chapter that runs a program (its first line starts with "#": the
// line from its third character on); nothing for a text chapter.
std::optional<std::string> chapter_program(const std::vector<std::string>& lines);

// The book's title lines: the header's up to the last non-empty one, or, in a book of one
// chapter or one without title lines, the first chapter's title. PC characters.
std::vector<std::string> book_title_lines(const BookHeader& header, size_t chapter_count,
                                          std::string_view first_chapter_title);

struct PlainChapter {
    std::string title;               // PC characters
    std::vector<std::string> lines;  // PC characters, markup in place
};
struct PlainDefinition {
    std::string word;
    std::vector<std::string> lines;  // shown as they stand
};
struct PlainBook {
    std::vector<std::string> title_lines;
    std::vector<PlainChapter> chapters;
    std::vector<PlainDefinition> definitions;
};

// The title lines, then a blank line.
std::string plain_title(const std::vector<std::string>& title_lines);
// The title underlined, the printable lines (a program chapter: the program it runs), a
// blank line.
std::string plain_chapter(const PlainChapter& chapter);
// "Definitions" underlined, then each word underlined with its lines and a blank line;
// nothing without definitions.
std::string plain_definitions(const std::vector<PlainDefinition>& definitions);
// All of it, in that order.
std::string plain_book(const PlainBook& book);

} // namespace octavo
