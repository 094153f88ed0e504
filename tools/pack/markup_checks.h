// What the reader makes of a chapter's lines where an author may expect otherwise: an
// emphasis left open, bars that make no link or a second pair, a literal marker that
// swallows a link or that the screen's edge leaves out, a line cut at that edge, a command
// line longer than the reader runs, lines of a program chapter that are never shown.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pack/problems.h"

namespace octavo::pack {

// Where a chapter's warning stands: its line (from 1) and, for a warning of one character,
// that character's index in the CP437 line (from 0).
using ChapterLinePlace = std::function<std::string(size_t line, std::optional<size_t> index)>;

// Every warning of one chapter's CP437 lines, the same for its source file and for a bound
// book: a program chapter's command line and the lines it never shows, or a text chapter's
// markup line by line. A line longer than the reader takes has none: it is refused instead.
void check_chapter_lines(const std::vector<std::string>& lines, const ChapterLinePlace& place, Problems& problems);

// A warning of a command (a chapter's, a definition's program line, the start-up or exit
// program) holding a line end: the reader runs it only up to its first CR, LF or NUL. With
// the line end's index in `command`.
struct CommandEnd {
    size_t index;
    std::string message;
};
std::optional<CommandEnd> command_end_warning(std::string_view command);

} // namespace octavo::pack
