// A source directory once read: its problems against the format's limits (chapters, lines,
// coded sizes, definitions) and the warnings of its fields and words.
#pragma once

#include <string>
#include <vector>

#include "pack/book_source.h"
#include "pack/problems.h"
#include "pack/sources.h"

namespace octavo::pack {

// Every problem and warning of `sources` that reading them did not tell already (reading
// tells each chapter's line warnings, markup_checks.h). A chapter already coded (see
// code_chapter) was checked when it was coded.
void check_sources(const BookSources& sources, Problems& problems);

// Checks the chapter's text against the limits and replaces its lines by its code table and
// coded text, which take about a third of their memory. The build does this as each chapter
// is read; the length of one of `tabbed_lines` is told as counted with its tabs expanded.
void code_chapter(ChapterSource& chapter, const std::string& file, const std::vector<size_t>& tabbed_lines,
                  Problems& problems);

} // namespace octavo::pack
