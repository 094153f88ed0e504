// What the reader makes of a chapter line's markup where an author may expect otherwise:
// an emphasis left open, bars that make no link or a second pair, a literal marker that
// swallows a link or that the screen's edge leaves out, a line cut at that edge.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace octavo::pack {

struct MarkupWarning {
    size_t index;           // where in the line, from 0
    std::string message;    // what the reader shows, and how to write it otherwise
};

// The warnings for one CP437 chapter line, in the order of their places; none for a line
// longer than the reader takes, which is refused instead.
std::vector<MarkupWarning> markup_warnings(std::string_view line);

// The warning for a program chapter's first line whose command passes what the reader runs.
std::optional<std::string> command_line_warning(std::string_view first_line);

// The warning for a program chapter (CP437 lines) that holds more than its command line and
// blank lines: the reader runs the command and never shows the rest. A chapter whose first
// line is a heading marked "# Introduction" is one.
std::optional<std::string> hidden_lines_warning(const std::vector<std::string>& lines);

} // namespace octavo::pack
