// The sample book: its sources keep every limit, and every hypertext word is defined.
#include <gtest/gtest.h>

#include "pack/manifest.h"

using namespace octavo::pack;

namespace {

TEST(Guide, SourcesHaveNoProblemsAndNoWarnings)
{
    Problems problems;
    const auto sources = load_sources(OCTAVO_GUIDE_DIR, problems);
    check_sources(sources, problems);
    for (const auto& p : problems.list())
        ADD_FAILURE() << p.place << ": " << p.message;
    for (const auto& w : problems.warnings())
        ADD_FAILURE() << w.place << ": " << w.message;
    EXPECT_GE(sources.book.chapters.size(), 8u);
    size_t longest = 0;
    for (const auto& c : sources.book.chapters) {
        longest = std::max(longest, c.lines.size());
        for (const auto& line : c.lines)
            EXPECT_LE(line.size(), 78u) << c.record.title << ": " << line;
    }
    EXPECT_GE(longest, 300u);
}

} // namespace
