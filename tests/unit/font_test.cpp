// The book's character set headless: loaded only where the adapter takes it, applied again
// after a chapter's program but never after the start-up program, at the screen's height.
#include <gtest/gtest.h>

#include "support/reader_fixture.h"
#include "book/font.h"
#include "run/run_sequence.h"
#include "run/show_chapter.h"
#include "launcher/launcher.h"

using namespace octavo;
using namespace octavo::testing;

namespace {

// Character c's pattern row y is c + 3y, so that every row of every character differs.
std::vector<uint8_t> test_font()
{
    std::vector<uint8_t> font(4096);
    for (int c = 0; c < 256; ++c)
        for (int y = 0; y < 16; ++y)
            font[c * 16 + y] = static_cast<uint8_t>(c + 3 * y);
    return font;
}

// A text chapter and a chapter that runs a program, with start-up and exit programs.
pack::BookSource program_book(bool with_font)
{
    pack::BookSource b;
    b.header.startup_program = "start-it";
    b.header.exit_program = "end-it";
    b.chapters.push_back(chapter("Text", {"words"}));
    b.chapters.push_back(chapter("Program", {"# chapter-program"}));
    if (with_font)
        b.font = test_font();
    return b;
}

// Each program's command, with how many fonts had been loaded when it started.
using ProgramStarts = std::vector<std::pair<std::string, size_t>>;

// The run's start: the container read and the character set loaded, then the program
// chapter shown, as the chapter menu would show it.
void open_program_chapter(Reader& r)
{
    read_container(r.book, r.heap, r.args.program_file, r.book_offset);
    if (r.book.prefix.font_offset != 0)
        load_font(r.font, r.heap, r.book, r.platform);
    open_chapter(r.book, r.heap, 2, true);
    show_chapter(r);
    release_current_record(r.book);
}

} // namespace

TEST(Font, VgaLoadsAfterTheStartupProgramNotBefore)
{
    HeadlessRun run(program_book(true));
    run.platform.adapter_ok = true;
    ProgramStarts starts;
    run.platform.child_action = [&](const ScriptedPlatform::ChildRun& child) {
        starts.emplace_back(child.arguments.back(), run.platform.fonts_loaded().size());
        return 0;
    };
    run.platform.answer('y').key(key::esc).answer('y'); // start-up program, leave the menu, exit program
    ASSERT_EQ(run.run(run_sequence), 0);
    EXPECT_EQ(starts, (ProgramStarts{{"start-it", 0}, {"end-it", 1}}));
    ASSERT_EQ(run.platform.fonts_loaded().size(), 1u);
    EXPECT_EQ(run.platform.fonts_loaded()[0], test_font());
    // Released before the exit program.
    EXPECT_FALSE(run.r().font.font_data);
}

TEST(Font, AppliedAgainAfterAChaptersProgramOnlyWhenLoaded)
{
    struct Case {
        bool adapter_ok;
        bool with_font;
        size_t loads;
    };
    for (const Case c : {Case{true, true, 2}, Case{false, true, 0}, Case{true, false, 0}}) {
        HeadlessRun run(program_book(c.with_font));
        run.platform.adapter_ok = c.adapter_ok;
        ProgramStarts starts;
        run.platform.child_action = [&](const ScriptedPlatform::ChildRun& child) {
            starts.emplace_back(child.arguments.back(), run.platform.fonts_loaded().size());
            return 0;
        };
        run.platform.answer('y');
        ASSERT_EQ(run.run(open_program_chapter), 0);
        SCOPED_TRACE(::testing::Message() << c.adapter_ok << c.with_font);
        EXPECT_EQ(starts, (ProgramStarts{{"chapter-program", c.loads == 0 ? 0 : 1}}));
        EXPECT_EQ(run.platform.fonts_loaded().size(), c.loads);
        EXPECT_EQ(run.r().font.font_loaded, c.loads != 0);
        for (const auto& loaded : run.platform.fonts_loaded())
            EXPECT_EQ(loaded, test_font());
    }
}

TEST(Font, AdapterThatFailsTheTestsGetsNoMemory)
{
    HeadlessRun run(program_book(true));
    run.platform.adapter_ok = false;
    read_container(run.r().book, run.r().heap, run.r().args.program_file, run.r().book_offset);
    const size_t before = run.r().heap.bytes_in_use();
    load_font(run.r().font, run.r().heap, run.r().book, run.r().platform);
    EXPECT_EQ(run.r().heap.bytes_in_use(), before);
    EXPECT_FALSE(run.r().font.font_data);
    EXPECT_FALSE(run.r().font.font_loaded);
    EXPECT_TRUE(run.platform.fonts_loaded().empty());
    close_book(run.r().book);
}

TEST(Font, EachCharacterKeepsItsOwnRowsAtTheScreensHeight)
{
    for (const int height : {16, 14, 8, 20}) {
        HeadlessRun run(program_book(true));
        run.platform.adapter_ok = true;
        run.platform.character_height = height;
        read_container(run.r().book, run.r().heap, run.r().args.program_file, run.r().book_offset);
        load_font(run.r().font, run.r().heap, run.r().book, run.r().platform);
        ASSERT_EQ(run.platform.fonts_loaded().size(), 1u);
        const std::vector<uint8_t>& loaded = run.platform.fonts_loaded()[0];
        ASSERT_EQ(loaded.size(), 256u * height);
        for (int c = 0; c < 256; ++c)
            for (int y = 0; y < height; ++y)
                ASSERT_EQ(loaded[c * height + y], y < 16 ? static_cast<uint8_t>(c + 3 * y) : 0)
                    << "height " << height << " character " << c << " row " << y;
        close_book(run.r().book);
    }
}

TEST(Font, BlockBeyondTheEndOfTheFileIsADiskReadError)
{
    pack::BookSource b = program_book(true);
    b.overrides.font_offset = 0x7FFFFFF0;
    HeadlessRun run(b);
    run.platform.adapter_ok = true;
    run.platform.key('x');
    const int code = run.run([](Reader& r) {
        read_container(r.book, r.heap, r.args.program_file, r.book_offset);
        load_font(r.font, r.heap, r.book, r.platform);
    });
    EXPECT_EQ(code, 1);
    EXPECT_NE(run.platform.presented_row(19).find("Error: 100"), std::string::npos) << run.platform.presented_row(19);
    EXPECT_TRUE(run.platform.fonts_loaded().empty());
    EXPECT_FALSE(run.r().font.font_loaded);
}

// The book's characters could draw the command as another: the question shows it in the
// console's own, and a "no" puts the book's back.
TEST(Font, TheProgramQuestionShowsTheConsolesOwnCharacters)
{
    for (const int answer : {'y', 'n'}) {
        HeadlessRun run(program_book(true));
        run.platform.adapter_ok = true;
        std::vector<bool> shown_with_question;
        run.platform.on_present = [&](const VideoMemory&) {
            for (int row = 1; row <= screen_rows; ++row)
                if (run.platform.presented_row(row).find("Run this program (y/n) ?") != std::string::npos)
                    shown_with_question.push_back(run.platform.book_font_shown());
        };
        run.platform.answer(answer);
        ASSERT_EQ(run.run(open_program_chapter), 0);
        SCOPED_TRACE(static_cast<char>(answer));
        EXPECT_EQ(shown_with_question, std::vector<bool>{false});
        EXPECT_TRUE(run.platform.book_font_shown());
    }
    // A program that no chapter opening follows (a definition's) gives the book's back too.
    for (const int answer : {'y', 'n'}) {
        HeadlessRun run(program_book(true));
        run.platform.adapter_ok = true;
        run.platform.answer(answer);
        ASSERT_EQ(run.run([](Reader& r) {
            read_container(r.book, r.heap, r.args.program_file, r.book_offset);
            load_font(r.font, r.heap, r.book, r.platform);
            run_program(r.screen, r.heap, r.swap_hooks, "a-definitions-program");
        }), 0);
        SCOPED_TRACE(static_cast<char>(answer));
        EXPECT_EQ(run.platform.children_run().size(), answer == 'y' ? 1u : 0u);
        EXPECT_TRUE(run.platform.book_font_shown());
    }
}
