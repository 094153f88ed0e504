// The definitions source: a heading line "== word" for each defined word, followed by
// the lines of its definition. Blank lines at the end of a definition are dropped, so
// blank lines may separate the entries; lines before the first heading must be blank.
#pragma once

#include <string>
#include <vector>

#include "pack/book_source.h"
#include "pack/problems.h"

namespace octavo::pack {

constexpr std::string_view definition_heading = "== ";

struct DefinitionsText {
    std::vector<DefinitionSource> entries;
    std::vector<size_t> heading_lines; // line number of each entry's heading
};

// Parses the CP437 lines of `file_name`; limits are checked by the book check.
DefinitionsText parse_definitions(const std::vector<std::string>& lines, const std::string& file_name,
                                  Problems& problems);

// The source form of `entries`, in CP437 lines.
std::vector<std::string> definitions_lines(const std::vector<DefinitionSource>& entries);

} // namespace octavo::pack
