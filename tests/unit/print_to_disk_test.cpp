// Print to disk: the name prompt, the name checks and the file written.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sys/resource.h>
#include <unistd.h>

#include "printing/print_to_disk.h"
#include "printing/printer.h"
#include "support/printing_fixture.h"

using namespace octavo;
using namespace octavo::testing;

namespace {

// Every entry of the run's directory besides the book itself.
std::vector<std::string> files_written(const HeadlessRun& run)
{
    // Looks one level deep and lists directories as well as files, so a directory made by a test
    // shows up here too.
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(run.dir.path()))
        if (e.path().filename() != "BOOK")
            names.push_back(e.path().filename().string());
    // directory_iterator promises no order; sorting lets the tests compare the result with a fixed
    // list.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST(PrintToDisk, ThreeLinesGiveThreeLinesOfLinuxText)
{
    HeadlessRun run(one_chapter_book());
    // The bars around link go, while "~|bar|" loses only its ~ and keeps both bars. Backquotes
    // stay, the PC byte 0xB0 becomes U+2591, and the empty third line still gives its own newline,
    // hence the "\n\n" at the end of the expected text.
    show_lines(run.r(), {"a |link| here \xB0", "`bold` ~|bar|", ""});
    run.platform.type("out.txt").key(key::enter);

    print_to_disk(run.r().line_table, run.r().book.settings, run.r().screen);
    EXPECT_EQ(text_of(read_file(run.dir.file("out.txt"))), "a link here \u2591\n`bold` |bar|\n\n");
    // The script holds just the name and Enter, so an emptied script shows that both were read.
    EXPECT_TRUE(run.platform.script_done());
    EXPECT_EQ(run.screen().open_window_count(), 0);
}

// The name is typed in PC characters, which a Linux name spells in UTF-8, as the file's
// text is; OCTAVO_CHARSET=cp437 keeps the PC bytes in both.
TEST(PrintToDisk, TypedNameIsSpelledAsTheFileIsWritten)
{
    for (const bool pc_bytes : {false, true}) {
        SCOPED_TRACE(pc_bytes ? "cp437" : "Linux text");
        // A fresh run for each pass gives a fresh directory, so files_written can expect exactly
        // one name.
        HeadlessRun run(one_chapter_book());
        show_lines(run.r(), {"caf\x82"});
        run.platform.type("caf\x82.txt").key(key::enter);
        // The one TextForm argument governs the name, the characters and the line ends: 0x82 with
        // CR LF for pc, the UTF-8 é with a bare LF for person.
        print_to_disk(run.r().line_table, run.r().book.settings, run.r().screen,
                      pc_bytes ? TextForm::pc : TextForm::person);
        const std::string name = pc_bytes ? "caf\x82.txt" : "caf\u00E9.txt";
        EXPECT_EQ(files_written(run), std::vector<std::string>{name});
        EXPECT_EQ(text_of(read_file(run.dir.file(name))), pc_bytes ? "caf\x82\r\n" : "caf\u00E9\n");
    }
}

TEST(PrintToDisk, PromptBarAndTheFirstSixteenCharacters)
{
    HeadlessRun run(one_chapter_book());
    show_lines(run.r(), {"only line"});
    // Twenty letters are typed and the name keeps sixteen, A to P; the four after that are dropped
    // without a message.
    run.platform.type("ABCDEFGHIJKLMNOPQRST").key(key::enter);
    const VideoMemory before = run.screen().video();

    print_to_disk(run.r().line_table, run.r().book.settings, run.r().screen);
    EXPECT_EQ(files_written(run), std::vector<std::string>{"ABCDEFGHIJKLMNOP"});
    EXPECT_EQ(text_of(read_file(run.dir.file("ABCDEFGHIJKLMNOP"))), "only line\n");

    // As it stood when Enter was read: the bar in the status colours, the name echoed from
    // column 11, the blank after the colon.
    const VideoMemory& shown = run.platform.presented();
    // "Filename :" takes ten columns, so the 25 compared have room for fifteen letters and end at
    // O, though the file's name runs on to P.
    EXPECT_EQ(row_of(shown, 20).substr(0, 25), "Filename :ABCDEFGHIJKLMNO");
    for (int col = 1; col <= 25; ++col)
        EXPECT_EQ(shown.at(col, 20).attr, attribute(0, 3)) << col;
    // presented() still holds the last frame shown, with the prompt in it; video() is the screen's
    // memory now, which must be back to what it was before the call.
    EXPECT_TRUE(run.screen().video() == before);
}

TEST(PrintToDisk, WildCardsAreRefusedWithOneMessage)
{
    // The wild card stands alone, in a pair, inside a name and before an extension, so a check of
    // the first or last character alone would not pass.
    for (const std::string name : {"*", "*?", "a?c", "x*.txt"}) {
        SCOPED_TRACE(name);
        HeadlessRun run(one_chapter_book());
        show_lines(run.r(), {"line"});
        run.platform.type(name).key(key::enter).key('x'); // one key: a second message would run dry

        print_to_disk(run.r().line_table, run.r().book.settings, run.r().screen);
        EXPECT_TRUE(run.platform.script_done());
        EXPECT_NE(run.platform.presented_row(19).find("Wild cards are not supported."), std::string::npos);
        // Linux itself would accept each of these names, so an empty directory shows that the
        // refusal comes from the name check and before a file is created.
        EXPECT_TRUE(files_written(run).empty());
    }
}

TEST(PrintToDisk, NameThatCannotBeCreatedIsIllegal)
{
    HeadlessRun run(one_chapter_book());
    show_lines(run.r(), {"line"});
    // The directory nodir does not exist, so the file cannot be created. The x after Enter answers
    // the message.
    run.platform.type("nodir/out.txt").key(key::enter).key('x');

    print_to_disk(run.r().line_table, run.r().book.settings, run.r().screen);
    EXPECT_NE(run.platform.presented_row(19).find("Illegal file name nodir/out.txt"), std::string::npos);
    // A nodir entry would be listed as well, so this also shows that the missing directory is not
    // made on the way.
    EXPECT_TRUE(files_written(run).empty());
    EXPECT_TRUE(run.platform.script_done());
}

TEST(PrintToDisk, ExistingFileIsReplaced)
{
    HeadlessRun run(one_chapter_book());
    // The old file is much longer than the new text, 300 bytes against the 4 of "new\n". Writing
    // over it without cutting it short would leave a tail of o's.
    write_file(run.dir.file("old.txt"), std::vector<uint8_t>(300, 'o'));
    show_lines(run.r(), {"new"});
    run.platform.type("old.txt").key(key::enter);

    print_to_disk(run.r().line_table, run.r().book.settings, run.r().screen);
    EXPECT_EQ(text_of(read_file(run.dir.file("old.txt"))), "new\n");
}

// The book's own file, by its name, a link or another name of it: writing would empty the
// book under the reader. The reader says so and goes on.
TEST(PrintToDisk, TheBookItselfIsRefused)
{
    for (const char* name : {"BOOK", "link", "hard"}) {
        SCOPED_TRACE(name);
        HeadlessRun run(one_chapter_book());
        // Keeps the book's bytes from before the attempt. The comparison below goes through
        // book_path whichever name was typed, as all three lead to the same file.
        const auto book = open_book_of_three_names(run);
        show_lines(run.r(), {"line"});
        run.platform.type(name).key(key::enter).key('x');
        // The last argument hands over the open book. The link and the hard link are spelled
        // differently from BOOK, so comparing names would miss them; the file itself has to be
        // compared.
        print_to_disk(run.r().line_table, run.r().book.settings, run.r().screen, TextForm::person, &run.r().book.file);
        EXPECT_NE(run.platform.presented_row(19).find("That file is the book itself."), std::string::npos);
        EXPECT_EQ(read_file(run.book_path), book);
        EXPECT_TRUE(run.platform.script_done());
    }
}

// The running reader's own program (the book's reader, apart from the book): Linux refuses
// to write it, which would end the run with a disk error.
TEST(PrintToDisk, TheRunningReaderIsRefused)
{
    HeadlessRun run(one_chapter_book());
    // In this test the running program is the test binary. /proc/self/exe is resolved first, so
    // the link me points at the binary's own path and not at the /proc entry.
    std::filesystem::create_symlink(std::filesystem::read_symlink("/proc/self/exe"), run.dir.file("me"));
    show_lines(run.r(), {"line"});
    run.platform.type("me").key(key::enter).key('x');
    print_to_disk(run.r().line_table, run.r().book.settings, run.r().screen);
    EXPECT_NE(run.platform.presented_row(19).find("That file is the reader itself."), std::string::npos);
    EXPECT_TRUE(run.platform.script_done());
}

TEST(PrintToDisk, EmptyNameEndsSilently)
{
    HeadlessRun run(one_chapter_book());
    show_lines(run.r(), {"line"});
    // Enter alone gives the empty name. The x is there to be left over: a message would have used
    // it up.
    run.platform.key(key::enter).key('x');
    print_to_disk(run.r().line_table, run.r().book.settings, run.r().screen);
    EXPECT_FALSE(run.platform.script_done()); // no message waited for the key
    EXPECT_TRUE(files_written(run).empty());
}

TEST(PrintToDisk, DisabledDoesNothingAtAll)
{
    HeadlessRun run(one_chapter_book());
    // The last argument false turns printing off for these lines; the other tests leave it out and
    // get printing turned on.
    show_lines(run.r(), {"line"}, false);
    run.platform.type("out.txt").key(key::enter);
    // Counted after show_lines, so that only frames presented by print_to_disk itself could change
    // the number.
    const int presents = run.platform.present_count();
    print_to_disk(run.r().line_table, run.r().book.settings, run.r().screen);
    EXPECT_EQ(run.platform.present_count(), presents);
    EXPECT_FALSE(run.platform.script_done());
    EXPECT_TRUE(files_written(run).empty());
}

TEST(ValidFileName, ExistingNamesAreNeverTouched)
{
    HeadlessRun run(one_chapter_book());
    std::filesystem::create_directory(run.dir.file("adir"));
    write_file(run.dir.file("kept"), {'k'});
    // A directory passes the name check. It fails only when print_to_disk opens it for writing,
    // which is the adir case of OutputErrorsEndTheRunThroughTheReport.
    EXPECT_TRUE(valid_file_name(run.screen(), "adir", "adir"));
    EXPECT_TRUE(valid_file_name(run.screen(), "kept", "kept"));
    EXPECT_TRUE(valid_file_name(run.screen(), "fresh", "fresh"));
    EXPECT_EQ(text_of(read_file(run.dir.file("kept"))), "k");
    // fresh is missing from the list: a name found valid leaves no file behind.
    EXPECT_EQ(files_written(run), (std::vector<std::string>{"adir", "kept"}));
    EXPECT_TRUE(run.platform.script_done()); // no message
}

TEST(PrintToDisk, OutputErrorsEndTheRunThroughTheReport)
{
    struct Case {
        std::string name;
        std::string message;
    };
    const Case cases[] = {
        {"adir", "Abnormal exit: - Error: 5 - Access denied"},
        // A device is not a file: refused before anything is written to it.
        {"/dev/full", "Abnormal exit: - Error: 5 - Access denied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeadlessRun run(one_chapter_book());
        std::filesystem::create_directory(run.dir.file("adir"));
        // Stands for saved positions from earlier runs. An abnormal exit must leave BOOK.BMK byte
        // for byte as it was, which the last check of the loop compares.
        const std::vector<uint8_t> positions(500, 0x11);
        write_file(run.dir.file("BOOK.BMK"), positions);
        show_lines(run.r(), {"one", "two"});
        run.platform.type(c.name).key(key::enter).key('x');

        // The error ends the run instead of returning to the reader as the refused names do.
        // run.run turns it into the exit code and the report on row 19.
        const int code = run.run([](Reader& r) { print_to_disk(r.line_table, r.book.settings, r.screen); });
        EXPECT_EQ(code, 1);
        EXPECT_NE(run.platform.presented_row(19).find(c.message), std::string::npos)
            << run.platform.presented_row(19);
        EXPECT_GE(run.platform.restore_video_count(), 1);
        EXPECT_EQ(read_file(run.dir.file("BOOK.BMK")), positions);
    }
}

// A write that fails half-way, as on a full disk (here: the file size limit).
TEST(PrintToDiskDeathTest, FailedWriteEndsTheRunWithTheWriteError)
{
    HeadlessRun run(one_chapter_book());
    show_lines(run.r(), marked_lines(10));
    run.platform.type("out.txt").key(key::enter).key('x');
    // The child process alone gets the size limit, so other tests keep theirs. SIGXFSZ must be
    // ignored, or it would kill the child before write could return an error. Failed expectations
    // in a child do not reach the parent, so the verdict travels as the exit code: 42 when both
    // the code and the message are right, 43 otherwise.
    EXPECT_EXIT(
        {
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit limit{};
            limit.rlim_cur = limit.rlim_max = 100;
            setrlimit(RLIMIT_FSIZE, &limit);
            const int code = run.run([](Reader& r) { print_to_disk(r.line_table, r.book.settings, r.screen); });
            const bool named = run.platform.presented_row(19).find("Error: 101 - Disk write error (full?)") !=
                               std::string::npos;
            _exit(code == 1 && named ? 42 : 43);
        },
        ::testing::ExitedWithCode(42), "");
}

// Run in a child without privileges, for whom the file's permission bits count.
TEST(PrintToDiskDeathTest, ReadOnlyFileEndsTheRun)
{
    HeadlessRun run(one_chapter_book());
    write_file(run.dir.file("ro.txt"), {'r'});
    namespace fs = std::filesystem;
    fs::permissions(run.dir.file("ro.txt"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    // After the change of user the child must still be able to enter and read the run's directory,
    // so that the refusal comes from ro.txt's own bits.
    fs::permissions(run.dir.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                        fs::perms::others_read | fs::perms::others_exec);
    show_lines(run.r(), {"one"});
    run.platform.type("ro.txt").key(key::enter).key('x');
    // Root passes over permission bits, so a child started as root first changes to user 65534.
    // Exit code 99 tells a failed change of user apart from a wrong result, 43.
    EXPECT_EXIT(
        {
            if (::geteuid() == 0 && ::setuid(65534) != 0)
                _exit(99);
            const int code = run.run([](Reader& r) { print_to_disk(r.line_table, r.book.settings, r.screen); });
            const bool named = run.platform.presented_row(19).find("Error: 5 - Access denied") != std::string::npos;
            const bool kept = text_of(read_file(run.dir.file("ro.txt"))) == "r";
            _exit(code == 1 && named && kept ? 42 : 43);
        },
        ::testing::ExitedWithCode(42), "");
    EXPECT_EQ(text_of(read_file(run.dir.file("ro.txt"))), "r");
}
