// What every export form reads from a bound book: the title, chapters as shown, the
// definitions and the links to them, the PC palette.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "pack/bound_book.h"
#include "format/markup.h"

namespace octavo::pack {

// The PC palette entry of colour n (0..15; above, the low four bits) as "#RRGGBB".
std::string pc_colour(uint8_t n);

// The book's title: its title lines up to the last non-empty one, or in a book of one
// chapter the chapter's title. UTF-8.
std::vector<std::string> title_lines(const BoundBook& book);
// The same on one line, for metadata.
std::string one_line_title(const BoundBook& book);

// Chapter i's title (from 0) for its heading and its entry in the contents, in UTF-8. A
// title of blanks names nothing (an empty link cannot be followed, an empty title element
// is not valid XHTML): the chapter goes by its number, "Chapter 3".
std::string named_title(const BoundBook& book, size_t i);

// A chapter that runs a program: its command line; empty for a text chapter.
std::string program_command(const std::vector<std::string>& lines);

// The definitions by the word as the reader looks it up (its bytes, a to z folded): the
// entry number from 1. As in the reader, of a word held twice the later entry wins, and
// entries past the 1500 the reader reads define nothing.
class DefinitionLinks {
public:
    explicit DefinitionLinks(const BoundBook& book);
    int entry_of(std::string_view word) const; // the word as in the book; 0: not defined
private:
    std::map<std::string, int> by_word_;
};

// A run of a shown line's characters that looks alike: plain, emphasised, or the
// hypertext word with its two blanks (only those for an empty word). Text in UTF-8.
struct ShownRun {
    enum class Kind { plain, emphasis, word } kind = Kind::plain;
    std::string text;
    std::string word;   // for a word run: the word as looked up, in the book's characters
};
std::vector<ShownRun> shown_runs(std::string_view line);

// Text in UTF-8 with &, <, > and " written as entities.
std::string escaped(std::string_view utf8);

// --- markup shared by the page and the EPUB ---------------------------------------------
// The style of the 80-column blocks, the palette classes fgN and bgN, and blink.
std::string screen_style();
// Whether the text on a background blinks: the attribute's top bit, which is bit 3 of bg.
bool blinks(uint8_t bg);
// The classes of a colour pair as the reader shows it: a background of 8..15 is the one 8
// below it, with the text blinking.
std::string fg_bg(uint8_t fg, uint8_t bg);
// One chapter line: emphasis and its word in the chapter's colours, the word linked to
// `target` and its entry number when defined (marked as a note reference in an EPUB).
std::string html_line(const std::string& line, const ChapterRecord& record, const DefinitionLinks& links,
                      const std::string& target, bool note_ref);
// Each definition as an `element` with the id "definition-K" and `attributes`, its word as
// a heading and its lines in the definitions window's colours, program lines inert.
std::string html_definitions(const BoundBook& book, std::string_view element, std::string_view attributes);

} // namespace octavo::pack
