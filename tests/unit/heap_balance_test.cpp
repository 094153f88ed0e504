// The heap over a whole run: back where it was after every chapter, every H command and
// every definition, and empty once the run is over.
#include <gtest/gtest.h>

#include "support/viewer_fixture.h"

using namespace octavo;
using namespace octavo::testing;

namespace {

pack::BookSource book_of_every_kind()
{
    pack::BookSource b;
    b.header.title_lines = {"Heap", "", ""};
    b.chapters.push_back(chapter("Words", {"|alpha|", "and |beta|", "and |omega|", "plain"}));
    b.chapters.push_back(chapter("Program", {"#!run-it"}));
    b.chapters.push_back(chapter("Long", numbered_lines(790)));
    b.chapters.back().record.positions_enabled = 1;
    pack::DefinitionsSource d;
    pack::DefinitionSource alpha;
    alpha.word = "alpha";
    alpha.lines = {"The first."};
    pack::DefinitionSource beta;
    beta.word = "beta";
    beta.lines = {"x#run-beta"}; // a program line
    d.entries = {alpha, beta};
    b.definitions = d;
    return b;
}

} // namespace

TEST(HeapBalance, BackAfterEveryChapterCommandAndDefinition)
{
    ViewerRun run(book_of_every_kind());
    std::vector<size_t> in_use; // at every key the reader waited for
    std::vector<size_t> coded_held; // the waits with a chapter's coded text still held
    std::vector<size_t> lines_missing; // the waits in the long chapter with a line not as written
    run.platform.while_waiting = [&] {
        const Reader& r = run.r();
        if (r.book.coded_text)
            coded_held.push_back(in_use.size());
        const auto lines = numbered_lines(790);
        if (r.book.current_chapter == 3 && r.line_table.line_count == 790)
            for (int n = 1; n <= 790; ++n)
                if (r.line_table.line(n) != lines[static_cast<size_t>(n - 1)]) {
                    lines_missing.push_back(in_use.size());
                    break;
                }
        in_use.push_back(r.heap.bytes_in_use());
    };
    // The number of each key's wait, counted from 0.
    run.keys({key::enter,                  // 0 menu: open Words
              'h',                         // 1 viewer: H
              key::enter,                  // 2 list: alpha
              ' ',                         // 3 its window
              key::down, key::enter,       // 4, 5 list: beta, a program
              question_shown, 'y',         // 6 the question before it
              key::end, key::enter,        // 7, 8 list: omega, not defined
              ' ',                         // 9 the message bar
              'q',                         // 10 viewer
              key::down, key::enter,       // 11, 12 menu: Program
              question_shown, 'y',         // 13 the question
              key::down, key::enter,       // 14, 15 menu: Long
              key::end, 'q',               // 16, 17 viewer
              key::esc});                  // 18 menu: leave
    EXPECT_EQ(run.run(), 0);
    ASSERT_EQ(in_use.size(), 19u);
    // Whatever the chapter, its text is decoded whole and its coded text gone before a key.
    EXPECT_EQ(coded_held, std::vector<size_t>{});
    EXPECT_EQ(lines_missing, std::vector<size_t>{});

    // The menu each time it waits: after a text chapter, a program chapter, a long chapter.
    for (size_t wait : {11u, 14u, 18u})
        EXPECT_EQ(in_use[wait], in_use[0]) << wait;
    // The viewer before and after an H command with two definitions and a refusal.
    EXPECT_EQ(in_use[10], in_use[1]);
    // The list between definitions: a window, a program, and an undefined word.
    EXPECT_EQ(in_use[4], in_use[2]);
    EXPECT_EQ(in_use[7], in_use[2]);
    EXPECT_GT(in_use[2], in_use[1]); // the index is held while the list is up

    // What lives for the whole run goes with the reader's own records.
    EXPECT_EQ(run.r().heap.blocks_in_use(), 2u); // the header and the chapter table
    run.r().book.header_block.reset();
    run.r().book.chapter_table.reset();
    EXPECT_EQ(run.r().heap.bytes_in_use(), 0u);
}
