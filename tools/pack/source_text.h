// Reading an author's UTF-8 text file as lines of PC characters, and writing lines back.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "pack/problems.h"

namespace octavo::pack {

// The lines of `content` (the file `file_name`), each converted to CP437. Lines end at
// "\n" (a "\r" before it is dropped); a last line without "\n" counts too. Tabs go to the
// next multiple of 8 columns. A character without a PC form, malformed UTF-8, or the
// character that the reader takes as a line end is a problem at its line and column.
std::vector<std::string> text_lines(const std::string& content, const std::string& file_name,
                                    Problems& problems);

// One line of `content` converted alone (a manifest value); nothing when it cannot be.
std::optional<std::string> cp437_text(const std::string& utf8, std::string& error);

// CP437 lines as UTF-8 text, one "\n" after each line.
std::string utf8_lines(const std::vector<std::string>& lines);
std::string utf8_text(const std::string& cp437);

// A whole file, or nothing when it cannot be read.
std::optional<std::string> read_whole_file(const std::string& path);

} // namespace octavo::pack
