// The run sequence headless: arguments, start-up and exit programs, the memory test.
#include <gtest/gtest.h>

#include <functional>

#include "support/reader_fixture.h"
#include "run/run_sequence.h"

using namespace octavo;
using namespace octavo::testing;

namespace {

pack::BookSource five_chapters()
{
    pack::BookSource b;
    b.header.title_lines = {"Five", "", ""};
    b.header.startup_program = "start-it";
    b.header.exit_program = "end-it";
    for (int i = 1; i <= 5; ++i)
        b.chapters.push_back(chapter("Chapter " + std::to_string(i), {"line of chapter " + std::to_string(i)}));
    return b;
}

std::vector<std::string> commands_run(const ScriptedPlatform& p)
{
    std::vector<std::string> out;
    for (const auto& c : p.children_run())
        out.push_back(c.arguments.empty() ? c.program : c.arguments.back());
    return out;
}

} // namespace

TEST(RunSequence, ArgumentOne)
{
    struct Case {
        std::optional<std::string> argument;
        int opened;          // chapter opened directly; 0: the menu was shown
        bool startup_runs;
    };
    const Case cases[] = {
        {std::nullopt, 0, true},
        {"", 0, true},
        {"3", 3, false},
        {"259", 3, false},      // low 8 bits
        {"257", 1, false},
        {" +2", 2, false},
        {"$4", 4, false},
        {"9", 0, false},
        {"0", 0, false},
        {"256", 0, false},
        {"x", 0, false},
        {"3 ", 0, false},
        {"4294967299", 0, false}, // outside 32 bits
    };
    for (const Case& c : cases) {
        HeadlessRun run(five_chapters(), c.argument);
        if (c.startup_runs)
            run.platform.answer('y'); // runs the start-up program
        run.platform.key(key::esc);   // leaves the chapter the argument opened, or the menu
        run.platform.answer('y');     // runs the exit program
        EXPECT_EQ(run.run(run_sequence), 0);
        SCOPED_TRACE(c.argument.value_or("(none)"));
        EXPECT_EQ(run.r().open_requested, c.opened != 0);
        if (c.opened) {
            EXPECT_EQ(run.r().book.current_chapter, c.opened);
        }
        std::vector<std::string> expected;
        if (c.startup_runs)
            expected.push_back("start-it");
        expected.push_back("end-it");
        EXPECT_EQ(commands_run(run.platform), expected);
        EXPECT_GE(run.platform.restore_video_count(), 1);
    }
}

TEST(RunSequence, SingleChapterIgnoresArgumentAndRunsNoPrograms)
{
    pack::BookSource b;
    b.chapters.push_back(chapter("Only", {"text"}));
    HeadlessRun run(b, "7");
    run.platform.key(key::esc);
    EXPECT_EQ(run.run(run_sequence), 0);
    EXPECT_EQ(run.r().book.current_chapter, 1);
    EXPECT_TRUE(run.platform.children_run().empty());
}

TEST(RunSequence, MemoryThreshold)
{
    {
        HeadlessRun run(five_chapters(), std::nullopt, memory_needed - 1);
        run.platform.key('x');
        EXPECT_EQ(run.run(run_sequence), 0);
        EXPECT_NE(run.platform.presented_row(19).find("Insufficient Memory to Execute"), std::string::npos);
        EXPECT_TRUE(run.platform.children_run().empty()); // nothing of the book was read
        EXPECT_TRUE(run.screen().cursor().visible);
    }
    {
        // With exactly enough the run goes on to read the book (and then runs out of heap
        // further on, which the report names).
        HeadlessRun run(five_chapters(), "2", memory_needed);
        run.platform.key('x');
        EXPECT_EQ(run.run(run_sequence), 1);
        EXPECT_NE(run.platform.presented_row(19).find("Error: 203 - Heap overflow error"), std::string::npos)
            << run.platform.presented_row(19);
    }
}

TEST(RunSequence, HeapIsBackAtItsStartAfterTheRun)
{
    HeadlessRun run(five_chapters(), "2");
    run.platform.key(key::esc).answer('y');
    EXPECT_EQ(run.run(run_sequence), 0);
    // The header and the chapter table stay for the whole run; everything else has gone back.
    EXPECT_EQ(run.r().heap.blocks_in_use(), 2u);
    EXPECT_EQ(run.r().heap.bytes_in_use(), 384u + 20256u);
}

TEST(RunSequence, UnreadableBookIsReportedWithExitCodeOne)
{
    HeadlessRun run(five_chapters());
    run.r().args.program_file = run.dir.file("missing");
    run.platform.key('x');
    EXPECT_EQ(run.run(run_sequence), 1);
    EXPECT_NE(run.platform.presented_row(19).find("Abnormal exit: - Error: 2 - File not found"), std::string::npos)
        << run.platform.presented_row(19);
}

// A paste in the menu opens what its Enter chooses, as typed keys would; its y never lets the
// program chapter's program run, whether it arrives before the question shows or after.
TEST(RunSequence, PastedEnterAndYInTheMenuRunNoProgram)
{
    struct Case {
        const char* name;
        std::function<void(ScriptedPlatform&)> paste;
    };
    const Case cases[] = {
        {"in one piece", [](ScriptedPlatform& p) { p.paste("\ry"); }},
        {"y after the question", [](ScriptedPlatform& p) { p.paste("\r").later().paste("y"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pack::BookSource b;
        b.header.title_lines = {"Programs", "", ""};
        b.chapters.push_back(chapter("Text", {"words"}));
        b.chapters.push_back(chapter("Program", {"# chapter-program"}));
        HeadlessRun run(b);
        run.platform.key(key::down);
        c.paste(run.platform);
        run.platform.answer('n').key(key::esc);
        EXPECT_EQ(run.run(run_sequence), 0);
        EXPECT_TRUE(commands_run(run.platform).empty());
        EXPECT_TRUE(run.platform.script_done());
    }
}
