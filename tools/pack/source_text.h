// Reading an author's UTF-8 text file as lines of PC characters, and writing lines back.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "pack/problems.h"

namespace octavo::pack {

// The most lines a text may have; the lines past it are counted, not kept.
struct LineLimit {
    size_t max;
    const char* what;   // "the chapter", for the message
};
inline constexpr LineLimit chapter_line_limit{790, "the chapter"};
// 1500 entries of a heading and 19 lines, with blank lines between them.
inline constexpr LineLimit definitions_line_limit{65536, "the definitions file"};

// The lines of `content` (the file `file_name`), each converted to CP437. Lines end at
// "\n" (a "\r" before it is dropped); a last line without "\n" counts too. Tabs go to the
// next multiple of 8 columns. A character without a PC form, malformed UTF-8, or the
// character that the reader takes as a line end is a problem at its line and column.
std::vector<std::string> text_lines(const std::string& content, const std::string& file_name,
                                    Problems& problems, std::optional<LineLimit> limit = std::nullopt);

// One line of `content` converted alone (a manifest value); nothing when it cannot be.
std::optional<std::string> cp437_text(const std::string& utf8, std::string& error);

// CP437 lines as UTF-8 text, one "\n" after each line.
std::string utf8_lines(const std::vector<std::string>& lines);
std::string utf8_text(const std::string& cp437);

} // namespace octavo::pack
