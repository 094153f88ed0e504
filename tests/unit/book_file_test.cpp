// The bare reader and a book file named on its command line: books bound to a reader or
// made for DOS open as when they run themselves; anything else gets one line and status 2
// before the terminal is touched.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "support/main_line_fixture.h"
#include "support/reader_fixture.h"

using namespace octavo;
using namespace octavo::testing;

namespace {

pack::BookSource three_parts()
{
    pack::BookSource book;
    book.header.title_lines = {"An old book", "", ""};
    for (int i = 1; i <= 3; ++i) {
        book.chapters.push_back(chapter("Part " + std::to_string(i), {"Text of part " + std::to_string(i), "more"}));
        book.chapters.back().record.positions_enabled = 1;
    }
    return book;
}

// The bare reader (this test program: an ELF file with nothing behind it) run on `argv`.
struct BareRun {
    std::vector<VideoMemory> screens;   // every screen the reader presented
    std::vector<int> keys;
    bool terminal_made = false;
    std::string err;

    int run(std::vector<std::string> arguments)
    {
        std::vector<char*> argv;
        for (auto& a : arguments)
            argv.push_back(a.data());
        const PlatformFactory factory = [this](const std::string&) {
            terminal_made = true;
            auto p = std::make_unique<ScriptedPlatform>();
            for (int k : keys)
                p->key(k);
            p->on_present = [this](const VideoMemory& v) { screens.push_back(v); };
            return p;
        };
        ::testing::internal::CaptureStderr();
        const int code = run_main_line(factory, static_cast<int>(argv.size()), argv.data(), {true, stdout, stderr});
        err = ::testing::internal::GetCapturedStderr();
        return code;
    }

    bool showed(const std::string& text) const { return any_screen_shows(screens, text); }
};

std::vector<uint8_t> changed(std::vector<uint8_t> file, size_t at)
{
    file[at] ^= 0x55;
    return file;
}

} // namespace

TEST(BookFile, FilesThatHoldNoBookGetOneLineAndStatusTwo)
{
    CurrentTempDir dir;
    std::vector<uint8_t> mz_only(2048, 0);
    mz_only[0] = 'M';
    mz_only[1] = 'Z';
    mz_only[4] = 4; // four pages: the image is the whole file
    write_file(dir.file("notes.txt"), std::vector<uint8_t>{'h', 'e', 'l', 'l', 'o', '\n'});
    write_file(dir.file("PROG.EXE"), mz_only);
    write_file(dir.file("empty"), {});
    ::mkdir(dir.file("folder").c_str(), 0755);
    ::mkfifo(dir.file("pipe").c_str(), 0600);
    const struct {
        std::string path;
        std::string message;
    } cases[] = {
        {dir.file("notes.txt"), "No book in this file"},
        {dir.file("PROG.EXE"), "No book in this file"},
        {dir.file("empty"), "No book in this file"},
        {"/proc/self/exe", "No book in this file"},  // a reader with nothing behind it
        {dir.file("folder"), "a directory, not a regular file"},
        {dir.file("pipe"), "a FIFO, not a regular file"},    // never waited on for a writer
        {dir.file("missing"), "No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        BareRun run;
        EXPECT_EQ(run.run({"octavo", c.path}), 2);
        EXPECT_EQ(run.err, "octavo: " + c.path + ": " + c.message + "\n");
        EXPECT_FALSE(run.terminal_made);
    }
}

TEST(BookFile, DosBookOpensAtItsChapterAndKeepsItsPositionsUnderItsName)
{
    CurrentTempDir dir;
    write_file(dir.file("OLDBOOK.EXE"), dos_book(three_parts(), 25748));
    BareRun run;
    run.keys = {key::down, 'q'};
    EXPECT_EQ(run.run({"octavo", dir.file("OLDBOOK.EXE"), "2"}), 0);
    EXPECT_TRUE(run.showed("Text of part 2"));
    EXPECT_FALSE(run.showed("Text of part 1"));
    EXPECT_FALSE(run.showed("An old book")); // CHAPTER opens it directly
    const auto positions = read_file(dir.file("OLDBOOK.BMK"));
    ASSERT_EQ(positions.size(), 500u);
    EXPECT_EQ(positions[2], 1); // chapter 2 left at its top line (two lines: no scrolling)
    EXPECT_EQ(run.err, "");
}

TEST(BookFile, DamagedBookShowsTheWarning)
{
    CurrentTempDir dir;
    const auto book = dos_book(three_parts(), 25748);
    for (const size_t at : {size_t{100}, book.size() - 300}) {
        SCOPED_TRACE(at);
        write_file(dir.file("BAD.EXE"), changed(book, at));
        BareRun run;
        run.keys = {' '};
        EXPECT_EQ(run.run({"octavo", dir.file("BAD.EXE")}), 0);
        EXPECT_TRUE(run.showed("BAD has failed the self-verification test!!"));
        EXPECT_FALSE(run.showed("An old book"));
    }
}

#ifdef OCTAVO_READER_PATH
TEST(BookFile, BookBoundToAReaderOpensWithItsMenu)
{
    CurrentTempDir dir;
    write_file(dir.file("bound"), pack::bind_book(read_file(OCTAVO_READER_PATH), three_parts()));
    BareRun run;
    run.keys = {key::down, key::enter, 'q', key::esc};
    EXPECT_EQ(run.run({"octavo", dir.file("bound")}), 0);
    EXPECT_TRUE(run.showed("An old book"));
    EXPECT_TRUE(run.showed("Text of part 2"));
}
#endif
