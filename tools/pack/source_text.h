// Reading an author's UTF-8 text file as lines of PC characters, and writing lines back.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "pack/problems.h"
#include "format/decoder.h"

namespace octavo::pack {

// The most lines a text may have; the lines past it are counted, not kept.
struct LineLimit {
    size_t max;
    const char* what;   // "the chapter", for the message
};
inline constexpr LineLimit chapter_line_limit{max_chapter_lines, "the chapter"};
// 1500 entries of a heading and 19 lines, with blank lines between them.
inline constexpr LineLimit definitions_line_limit{65536, "the definitions file"};

// The characters without a PC form met in all the texts of a book, each counted with its
// first place, so that each is reported once however often it occurs.
class CharacterTally {
public:
    void count(char32_t c, const std::string& place);
    // One problem per character (with a suggestion), or with `replaced` one note per
    // character saying what it became. Characters without a replacement are problems always.
    void report(Problems& problems, bool replaced) const;

private:
    struct Seen {
        size_t count = 0;
        std::string first_place;
        size_t order = 0;
    };
    std::map<char32_t, Seen> seen_;
};

struct TextReading {
    std::optional<LineLimit> limit;
    bool chapter_markup = false;        // a chapter's text: tabs as the reader counts columns, its warnings told
    bool transliterate = false;         // replace characters without a PC form from the table
    CharacterTally* tally = nullptr;    // else they are reported by this call
    std::vector<size_t>* tabbed_lines = nullptr;   // gets the number of each line that held a tab
    bool header_byte = false;           // a byte of the header, not coded text: no line ends there
};

// The lines of `content` (the file `file_name`), each converted to CP437. Lines end at
// "\n" (a "\r" before it is dropped); a last line without "\n" counts too. Tabs go to the
// next multiple of 8 columns as the reader shows the line (with `how.chapter_markup`, a
// chapter line's back-quotes take none, and the chapter's warnings of markup_checks.h are
// told at their source columns). A character without a PC form, malformed UTF-8,
// or the character that the reader takes as a line end is a problem at its line and column,
// each one of a line; such a line is kept empty. Columns count characters of the source
// line, a tab as one.
std::vector<std::string> text_lines(const std::string& content, const std::string& file_name,
                                    Problems& problems, const TextReading& how = {});

// A character that a manifest value cannot take: where it stands in the value (from 1, in
// characters as the other columns are) and why.
struct TextError {
    size_t at;
    std::string message;
};
// The error with its character's place in the value, for a message at the value's start.
std::string with_character(const TextError& error);

// The place of the character `at` (from 1) of a manifest value, for a message.
using CharacterPlace = std::function<std::string(size_t at)>;

// One line of `content` converted alone (a manifest value); nothing when it cannot be, and
// then one error in `errors` for each character that it cannot take. With
// `how.header_byte` the line-end character is taken as any other.
// With `how.tally`, characters without a PC form are counted there at their `place` (and
// replaced with `how.transliterate`) instead of making it fail.
std::optional<std::string> cp437_text(const std::string& utf8, std::vector<TextError>& errors,
                                      const TextReading& how = {}, const CharacterPlace& place = {});

// CP437 lines as UTF-8 text, one "\n" after each line.
std::string utf8_lines(const std::vector<std::string>& lines);

} // namespace octavo::pack
