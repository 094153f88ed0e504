// Taking bound books apart: unpack round trips, the check's list of problems, rebinding
// books from behind DOS programs.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <sstream>
#include <tuple>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "book_fixture.h"
#include "pack/binding.h"
#include "pack/book_writer.h"
#include "pack/bound_book.h"
#include "pack/commands.h"
#include "pack/output_file.h"
#include "pack/reader_file.h"
#include "pack/source_text.h"
#include "format/byte_reader.h"
#include "format/elf_image.h"
#include "support/book_fixtures.h"
#include "support/temp_dir.h"

using namespace octavo;
using namespace octavo::pack;
using octavo::testing::TempDir;
using octavo::pack::testing::every_feature_book;

namespace {

// Runs the commands that take bound books apart, check them and bind them again, mostly on real
// files in a temporary directory. The running test program serves as the reader, so books are
// bound to a genuine ELF image without a separate file. The usual path is a book in memory, bound
// to that image, written out, given to a command, and then compared by bytes, by messages or by
// what a second reading finds. Damage is put in through the book's overrides, or by patching the
// bytes and renewing the sum. Commands that must fail midway run in a forked child, whose limits
// and signals do not touch the test itself.
const std::string reader_path = "/proc/self/exe";

// The image is loaded at the first call and kept, since nearly every test needs it, as bytes to
// bind to or for its size, which is where a book bound to it begins.
const std::vector<uint8_t>& reader_image()
{
    static const auto image = [] {
        std::string error;
        return *load_reader(reader_path, error);
    }();
    return image;
}

std::vector<uint8_t> bytes_of(const std::string& path)
{
    return octavo::testing::read_file(path);
}

// A failed write is fatal only inside this helper: the assertion returns from here, and the
// calling test goes on with its failure recorded.
void write_bytes(const std::string& path, std::span<const uint8_t> bytes)
{
    std::string error;
    ASSERT_TRUE(write_file_atomically(path, bytes, true, error)) << error;
}

// Unpacks `book_file` and builds the sources again with the reader of the book itself.
std::vector<uint8_t> unpack_and_build(const TempDir& dir, const std::string& book_file)
{
    std::ostringstream err;
    EXPECT_EQ(run_unpack(book_file, dir.file("src"), false, err), 0) << err.str();
    // Unpacking must also be silent, so a book used with this helper may not hold anything that
    // unpack warns of.
    EXPECT_EQ(err.str(), "");
    // The book is named as the reader to build with, so the program part of the result comes from
    // the book, and the whole files can be compared.
    EXPECT_EQ(run_build(dir.file("src"), dir.file("again"), book_file, err), 0) << err.str();
    return bytes_of(dir.file("again"));
}

TEST(Unpack, BuildingTheSourcesAgainGivesTheSameBytes)
{
    // One chapter alone takes the other layout, without a book header and a chapter table.
    BookSource single;
    single.chapters.push_back(every_feature_book().chapters[0]);
    BookSource no_extras = every_feature_book();
    no_extras.definitions.reset();
    no_extras.font.reset();
    for (const auto& book : {every_feature_book(), single, no_extras}) {
        // Each book needs a fresh directory, because unpack refuses one that is not empty.
        TempDir dir;
        const auto original = bind_book(reader_image(), book);
        write_bytes(dir.file("book"), original);
        EXPECT_EQ(unpack_and_build(dir, dir.file("book")), original);
    }
}

// A chapter file is named after its title's first word in lower-case ASCII, every PC letter
// of it kept: "ß", "Æ" or "Σ" ended the word, and "Größe" gave "gro".
TEST(Unpack, NamesEachChapterFileAfterEveryLetterOfItsTitlesFirstWord)
{
    // Each title stands beside the word expected in the file name. Letters may become two, as "ß"
    // gives "ss" and "Θ" gives "th"; a character that is no letter or digit ends the word, so
    // "2.1" gives "2"; a title without a usable first word gives "chapter". The last two pass the
    // limit of 24 characters: 23 letters and "ae" lose the "e", and 13 + 2 leave room for 9 of the
    // 12 that follow.
    const std::pair<std::string, std::string> titles[] = {
        {"Gr\u00F6\u00DFe und Ma\u00DF", "grosse"},
        {"\u00DFtra\u00DFe", "sstrasse"},
        {"\u00C6ther", "aether"},
        {"Encyclop\u00E6dia", "encyclopaedia"},
        {"\u00C7a va", "ca"},
        {"\u00C5ngstr\u00F6m", "angstrom"},
        {"\u0192ile n\u00BA 2", "file"},
        {"\u03B1\u00DF\u0393\u03C0\u03A3\u03C3\u00B5\u03C4\u03A6\u0398\u03B4\u03C6\u03B5 Greek", "assgpssmtfthdfe"},
        {"\u03A3 sums", "s"},
        {"x\u207F grows", "xn"},
        {"2.1 Checking", "2"},
        {"\u2022 \u221E", "chapter"},
        {std::string(23, 'a') + "\u00C6", std::string(24, 'a')},
        {std::string(13, 'x') + "\u00DF" + std::string(12, 'x'), std::string(13, 'x') + "ss" + std::string(9, 'x')},
    };
    BookSource book;
    for (const auto& [title, word] : titles) {
        ChapterSource c = every_feature_book().chapters[0];
        // A record holds CP437, so the title is converted as the build converts one from a
        // manifest. A character without a PC form would stop the test here and not reach the
        // naming.
        std::vector<TextError> errors;
        const auto cp437 = cp437_text(title, errors);
        ASSERT_TRUE(cp437) << title;
        c.record.title = *cp437;
        book.chapters.push_back(c);
    }
    TempDir dir;
    const auto original = bind_book(reader_image(), book);
    write_bytes(dir.file("book"), original);
    // The names are free to differ from the titles only because the manifest carries both; the
    // rebuilt bytes show that no title was changed by the naming.
    EXPECT_EQ(unpack_and_build(dir, dir.file("book")), original);
    for (size_t i = 0; i < std::size(titles); ++i) {
        // The number counts from 1 and has two digits, so the first title gives "01-grosse.txt"
        // and the tenth starts with "10-".
        const std::string name = (i < 9 ? "0" : "") + std::to_string(i + 1) + "-" + titles[i].second + ".txt";
        EXPECT_TRUE(std::filesystem::exists(dir.file("src/" + name))) << name;
    }
}

TEST(Unpack, TheGuideBookRoundTrips)
{
    TempDir dir;
    std::ostringstream err;
    // The guide is first built from its sources, and that build is the original the round trip is
    // compared with.
    ASSERT_EQ(run_build(OCTAVO_GUIDE_DIR, dir.file("guide"), reader_path, err), 0) << err.str();
    EXPECT_EQ(unpack_and_build(dir, dir.file("guide")), bytes_of(dir.file("guide")));
}

// The sources read as an author would have written them: chapter files named after their
// titles, shared values under [chapter_defaults], defaults left out.
TEST(Unpack, WritesWhatAnAuthorWould)
{
    // The one value that all chapters share and that is not the default is set here, so it must
    // move to [chapter_defaults] and stand in no chapter.
    auto book = every_feature_book();
    for (auto& c : book.chapters)
        c.record.link_bg = 5;
    // Code 0x82 is "é" in CP437: it is written as UTF-8 in the title and as a plain "e" in the
    // file name.
    book.chapters[0].record.title = "Caf\x82 au lait";
    // An empty title gives no title line in the manifest, and the file is named "chapter" after
    // its number.
    book.chapters[2].record.title = "";
    TempDir dir;
    const auto original = bind_book(reader_image(), book);
    write_bytes(dir.file("book"), original);
    EXPECT_EQ(unpack_and_build(dir, dir.file("book")), original);
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.file("src")))
        names.push_back(e.path().filename().string());
    // A directory is listed in no fixed order, so the names are sorted before they are compared.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"01-cafe.txt", "02-chapter.txt", "03-chapter.txt", "book.toml",
                                               "definitions.txt", "font.bin"}));
    const auto manifest = bytes_of(dir.file("src/book.toml"));
    // The whole text is compared, so a field missing from it is expected to be left out as a
    // default: menu_bar_fg is 0 in the book and has no line here, and the first chapter shows no
    // status_bg while the other two do.
    EXPECT_EQ(std::string(manifest.begin(), manifest.end()), R"(# The book's manifest, read by octavo-pack build. A field left out takes its default
# (octavo-pack new writes a manifest that names them all).

[book]
title_lines = ["The \"Quoted\" Title ☺", "", "café │ line"]
title_align = "right"
title_frame_style = 8
title_placement = "full-width"
title_frame_fg = "blue"
title_frame_bg = "green"
shadow_fg = "cyan"
title_text_fg = "red"
title_text_bg = "magenta"
screen_fg = "brown"
screen_bg = "light-grey"
screen_fill_char = "▓"
bottom_fg = "dark-grey"
bottom_bg = "light-blue"
help_fg = "light-green"
help_bg = "light-cyan"
menu_column = 20
menu_row = 9
menu_frame_style = 3
menu_frame_fg = "light-red"
menu_frame_bg = "light-magenta"
menu_text_fg = "yellow"
menu_text_bg = "white"
menu_bar_bg = "blue"
menu_hotkey_fg = "green"
startup_program = "echo start \\ here"
exit_program = "echo bye"
font = "font.bin"

[chapter_defaults]
link_bg = "magenta"

[[chapter]]
title = "Café au lait"
file = "01-cafe.txt"
text_fg = "cyan"

[[chapter]]
title = "Chapter 2"
file = "02-chapter.txt"
print_enabled = false
text_fg = "red"
status_bg = "dark-grey"

[[chapter]]
file = "03-chapter.txt"
positions_enabled = false
text_fg = "magenta"
status_bg = "light-blue"

[definitions]
file = "definitions.txt"
window_bg = "red"
)");
}

TEST(Unpack, ABookWithAWrongSumNeedsForce)
{
    TempDir dir;
    auto file = bind_book(reader_image(), every_feature_book());
    // The last byte belongs to the stored sum, so the book itself is whole and only the comparison
    // fails.
    file[file.size() - 1] ^= 1;
    write_bytes(dir.file("book"), file);
    std::ostringstream err;
    EXPECT_EQ(run_unpack(dir.file("book"), dir.file("out"), false, err), 1);
    EXPECT_NE(err.str().find(": sum: "), std::string::npos) << err.str();
    EXPECT_FALSE(std::filesystem::exists(dir.file("out/book.toml")));
    // Forcing passes over the sum. The refusal before it must have left the directory unused, or
    // this call would fail as the next one does.
    EXPECT_EQ(run_unpack(dir.file("book"), dir.file("out"), true, err), 0) << err.str();
    EXPECT_TRUE(std::filesystem::exists(dir.file("out/book.toml")));
    EXPECT_EQ(run_unpack(dir.file("book"), dir.file("out"), true, err), 1); // never into a used directory
}

TEST(Unpack, RefusesAUsedDirectoryOrAFileAndSaysWhich)
{
    TempDir dir;
    write_bytes(dir.file("book"), bind_book(reader_image(), every_feature_book()));
    dir.write("used/x", "kept");
    dir.write("empty-file", "");
    const struct {
        std::string target, told;
    } cases[] = {{"used", "exists and is not empty"}, {"empty-file", "exists and is not a directory"}};
    for (const auto& c : cases) {
        std::ostringstream err;
        EXPECT_EQ(run_unpack(dir.file("book"), dir.file(c.target), false, err), 1);
        // The message is compared in full, with the path and the reason, since the two cases end
        // with the same status and differ only in what is told.
        EXPECT_EQ(err.str(), "octavo-pack: " + dir.file(c.target) + ": " + c.told + "; unpack into a new directory\n");
    }
    // The plain file in the way must still be there, neither removed nor replaced by a directory.
    EXPECT_EQ(std::filesystem::file_size(dir.file("empty-file")), 0u);
}

TEST(Unpack, SourceFilesAreWrittenAllOrNone)
{
    TempDir dir;
    // The third name lies in a directory that does not exist, so the failure comes after two files
    // were handled and before the fourth.
    const std::pair<std::string, std::string> files[] = {
        {"a.txt", "a"}, {"b.txt", "b"}, {"missing/c.txt", "c"}, {"d.txt", "d"}};
    std::ostringstream err;
    EXPECT_FALSE(write_source_files(dir.path().string(), files, err));
    // Only the beginning is compared, because the system's own words for the error follow it.
    EXPECT_EQ(err.str().rfind("octavo-pack: cannot create a file in " + dir.file("missing") + ": ", 0), 0u)
        << err.str();
    // The files handled before the failing one must be gone too, so that the directory can be used
    // for another try.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

std::string text_of(const std::string& path)
{
    const auto bytes = bytes_of(path);
    return std::string(bytes.begin(), bytes.end());
}

// A name that someone else made in the directory meanwhile, the last one written: never
// followed nor replaced, and the files before it removed again.
TEST(Unpack, SourceFilesAreOnlyEverNewFiles)
{
    namespace fs = std::filesystem;
    // Each case puts something else at the last name to be written. The link to no file matters
    // because a test for existence that follows links would take the name as free, and writing
    // through it would make the file it points to.
    const struct {
        const char* what;
        std::function<void(const TempDir& dir, const std::string& name)> plant;
    } cases[] = {
        {"a link to another file", [](auto& dir, auto& name) { fs::create_symlink(dir.file("victim"), name); }},
        {"a link to no file", [](auto& dir, auto& name) { fs::create_symlink(dir.file("none"), name); }},
        {"a file", [](auto& dir, auto& name) { fs::copy_file(dir.file("victim"), name); }},
    };
    // The planted name comes last, so the two files before it are already written when the clash
    // is met, and have to be removed.
    const std::pair<std::string, std::string> files[] = {
        {"01-one.txt", "One.\n"}, {"02-two.txt", "Two.\n"}, {"book.toml", "[[chapter]]\n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        dir.write("victim", "not the book's");
        fs::create_directory(dir.file("src"));
        const std::string planted = dir.file("src/book.toml");
        c.plant(dir, planted);
        // The status is taken of the name itself and not of what it points to; otherwise the link
        // to no file would look like nothing at all.
        const auto kind = fs::symlink_status(planted).type();
        std::ostringstream err;
        EXPECT_FALSE(write_source_files(dir.file("src"), files, err));
        EXPECT_EQ(err.str(), "octavo-pack: cannot write " + planted +
                                 ": it exists already (a file or a link made meanwhile), and is left as it is\n");
        EXPECT_EQ(text_of(dir.file("victim")), "not the book's");
        EXPECT_EQ(fs::symlink_status(planted).type(), kind);
        // For the links the kind and the untouched victim are enough; a planted copy has contents
        // of its own to compare.
        if (kind == fs::file_type::regular) {
            EXPECT_EQ(text_of(planted), "not the book's");
        }
        // One entry left means that both earlier files were removed and the planted one was not.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.file("src")), fs::directory_iterator()), 1)
            << "the planted name alone";

        // Once the name is free the same call succeeds in the same directory, so the failed one
        // left nothing that blocks it.
        fs::remove(planted);
        EXPECT_TRUE(write_source_files(dir.file("src"), files, err)) << err.str();
        EXPECT_EQ(text_of(planted), "[[chapter]]\n");
    }
}

// A write that fails midway, as on a full disk: files above 2048 bytes cannot be written,
// and the font (4096 bytes) comes after the chapters and the definitions.
TEST(Unpack, AFailedUnpackLeavesNothingAndCanBeRunAgain)
{
    for (const bool existed : {false, true}) {
        SCOPED_TRACE(existed ? "into an empty directory" : "into a new one");
        TempDir dir;
        write_bytes(dir.file("book"), bind_book(reader_image(), every_feature_book()));
        // The new target is two levels deep, so that the removal of a parent directory made on the
        // way is tested as well.
        const std::string target = dir.file(existed ? "empty" : "new/src");
        if (existed)
            std::filesystem::create_directory(target);
        // The limit on file size holds for a whole process, so it is set in a child and the test's
        // own writes stay unlimited.
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // Passing the limit raises SIGXFSZ, which would end the child. Ignored, it lets the
            // write fail with EFBIG, an ordinary error that the command has to handle.
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit limit{};
            ::getrlimit(RLIMIT_FSIZE, &limit);
            // Only the soft limit is lowered. The hard one stays, so that the child may raise the
            // soft limit again afterwards.
            const rlimit small{2048, limit.rlim_max};
            ::setrlimit(RLIMIT_FSIZE, &small);
            std::ostringstream err;
            const int status = run_unpack(dir.file("book"), target, false, err);
            ::setrlimit(RLIMIT_FSIZE, &limit);
            const std::string told = err.str();
            // The messages go to the parent through a file, written after the limit is raised
            // again. The child then leaves by _exit, so that it runs none of the destructors and
            // exit handlers it shares with the parent, such as that of the temporary directory.
            octavo::testing::write_file(dir.file("err"), std::vector<uint8_t>(told.begin(), told.end()));
            ::_exit(status);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        // A child that was killed has no exit status to read, so this must hold before the status
        // is compared.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 1);
        const auto err = bytes_of(dir.file("err"));
        // The font is the one file above 2048 bytes, so it must be the one named, with the
        // system's text for EFBIG.
        EXPECT_EQ(std::string(err.begin(), err.end()), "octavo-pack: cannot write " + target + "/font.bin: " +
                                                           std::strerror(EFBIG) + "\n");
        // The directory that was there before stays, emptied; of the new one even the upper level
        // "new" must be gone.
        if (existed)
            EXPECT_TRUE(std::filesystem::is_empty(target));
        else
            EXPECT_FALSE(std::filesystem::exists(dir.file("new")));

        // The same command in the parent, without the limit, shows that the failure left nothing
        // in its way.
        std::ostringstream again;
        EXPECT_EQ(run_unpack(dir.file("book"), target, false, again), 0) << again.str();
        EXPECT_TRUE(std::filesystem::exists(target + "/book.toml"));
    }
}

// The child's end of the pipe. It is a global because a signal handler is given only the signal's
// number.
int limit_reached_fd = -1;

// Holds the writer at the file that is too big until a signal comes, having told the test so.
void tell_and_wait(int)
{
    // One byte is enough for the parent's read to return. The handler uses only write, _exit and
    // pause, which may be called inside a signal handler.
    const char reached = 1;
    if (::write(limit_reached_fd, &reached, 1) != 1)
        ::_exit(2);
    // pause returns after any signal that was handled, so it is called again and again. While this
    // handler runs only its own signal is held back, so the one the parent sends still arrives.
    for (;;)
        ::pause();
}

// Ended by a signal midway, as by Ctrl-C: the files already written go with it, and the
// directories made, as on a failure. The font (4096 bytes), too big for the limit, holds
// the child at its write, after the chapters and the definitions, until the signal comes.
TEST(Unpack, ASignalMidwayLeavesNothingAndCanBeRunAgain)
{
    namespace fs = std::filesystem;
    // The three signals that commonly end a program from outside, each tried with a directory that
    // existed and with one that unpack has to make.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        for (const bool existed : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "signal " << signal << (existed ? ", into an empty directory"
                                                                                 : ", into a new one"));
            TempDir dir;
            write_bytes(dir.file("book"), bind_book(reader_image(), every_feature_book()));
            const std::string target = dir.file(existed ? "empty" : "new/src");
            if (existed)
                fs::create_directory(target);
            int reached[2];
            ASSERT_EQ(::pipe(reached), 0);
            const pid_t pid = ::fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                // The descriptor is set before the handler is installed, since the handler writes
                // to it.
                limit_reached_fd = reached[1];
                std::signal(SIGXFSZ, tell_and_wait);
                rlimit limit{};
                ::getrlimit(RLIMIT_FSIZE, &limit);
                // With the soft limit at 2048 bytes the font's write raises SIGXFSZ, and the
                // handler keeps the child inside that write.
                const rlimit small{2048, limit.rlim_max};
                ::setrlimit(RLIMIT_FSIZE, &small);
                std::ostringstream err;
                ::_exit(run_unpack(dir.file("book"), target, false, err));
            }
            ::close(reached[1]);
            char c = 0;
            // The read waits until the handler has written. If the child ends without reaching the
            // font, the read returns 0 and does not hang, because the parent has closed its own
            // copy of the writing end.
            const bool held = ::read(reached[0], &c, 1) == 1;
            ::close(reached[0]);
            EXPECT_TRUE(held) << "the child never reached the font";
            // Without a file already written when the signal is sent, the empty directory found
            // later would prove nothing.
            EXPECT_TRUE(fs::exists(target + "/definitions.txt")) << "written before the font";
            ::kill(pid, signal);
            int status = 0;
            ASSERT_EQ(::waitpid(pid, &status, 0), pid);
            // The child must end by the signal itself and not by an exit of its own, so that
            // whoever started the command sees that it was interrupted.
            ASSERT_TRUE(WIFSIGNALED(status)) << status;
            EXPECT_EQ(WTERMSIG(status), signal);
            if (existed)
                EXPECT_TRUE(fs::is_empty(target));
            else
                EXPECT_FALSE(fs::exists(dir.file("new")));

            // The interrupted run must leave nothing that makes unpack take the target as used.
            std::ostringstream again;
            EXPECT_EQ(run_unpack(dir.file("book"), target, false, again), 0) << again.str();
            EXPECT_TRUE(fs::exists(target + "/book.toml"));
        }
}

// A book that check calls clean but whose sources, as unpack writes them, build refuses:
// unpack warns of each such loss, and check of what the reader does with a word defined twice.
TEST(Unpack, WarnsOfWhatTheSourcesCannotHold)
{
    // One damaged book and what each command tells of it. The two lists differ because unpack
    // warns of what the sources cannot hold, while check warns of what the reader does.
    struct Case {
        const char* what;
        std::function<void(BookSource&)> damage;
        std::vector<std::string> unpack_warnings;   // after "BOOK: "
        std::vector<std::string> check_warnings;
    };
    const std::string twice = "definition 3: the word \"modem\" is defined before, at definition 1 (\"modem\"), a to "
                              "z in either case: build refuses a word defined twice";
    // The place names the word as it is spelled in the book, so it is filled in for each case
    // where "%s" stands.
    const std::string opens_later = "definition 3 (%s): the word is defined before, at definition 1 (modem), a to z "
                                    "in either case: the reader opens only the later one";
    const auto later = [&](const std::string& word) {
        std::string s = opens_later;
        return s.replace(s.find("%s"), 2, word);
    };
    // The damage goes to the third definition, so that it clashes with the first, "modem". Code
    // 234 is the one the reader takes as a line end, which is why a title or a program with it
    // cannot be written in a manifest. The word with a blank at its end is another word to the
    // reader, so check has nothing to say, but it becomes the same word once the definitions file
    // drops the blank.
    const Case cases[] = {
        {"a word defined twice", [](BookSource& b) { b.definitions->entries[2].word = "modem"; }, {twice},
         {later("modem")}},
        {"a word in two cases", [](BookSource& b) { b.definitions->entries[2].word = "MODEM"; },
         {"definition 3: the word \"MODEM\" is defined before, at definition 1 (\"modem\"), a to z in either case: "
          "build refuses a word defined twice"},
         {later("MODEM")}},
        {"an empty word", [](BookSource& b) { b.definitions->entries[2].word = ""; },
         {"definition 3: the word is empty: build refuses a heading without a word"}, {}},
        {"a word with a blank at its end beside the same word without",
         [](BookSource& b) { b.definitions->entries[2].word = "modem "; },
         {"definition 3: the blanks at the end of the word \"modem \" are dropped by the definitions file",
          "definition 3: the word \"modem \" is defined before, at definition 1 (\"modem\"), a to z in either case: "
          "build refuses a word defined twice"},
         {}},
        {"a chapter title that holds code 234", [](BookSource& b) { b.chapters[0].record.title = "Caf\xEA"; },
         {"chapter 1: the title holds character code 234 (\u03A9), which book.toml cannot hold: build refuses it"},
         {}},
        {"a title line that holds code 234", [](BookSource& b) { b.header.title_lines[1] = "\xEA"; },
         {"book header: title line 2 holds character code 234 (\u03A9), which book.toml cannot hold: build refuses "
          "it"},
         {}},
        {"a program that holds code 234", [](BookSource& b) { b.header.exit_program = "echo \xEA"; },
         {"book header: exit_program holds character code 234 (\u03A9), which book.toml cannot hold: build refuses "
          "it"},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BookSource book = every_feature_book();
        c.damage(book);
        TempDir dir;
        const std::string name = dir.file("book");
        write_bytes(name, bind_book(reader_image(), book));
        // Puts the start of a warning line before each text, in order, so that whole outputs can
        // be compared.
        const auto told = [&](const std::vector<std::string>& warnings) {
            std::string all;
            for (const auto& w : warnings)
                all += "octavo-pack: warning: " + name + ": " + w + "\n";
            return all;
        };
        std::ostringstream err;
        // The losses are warnings and not problems: unpack ends with 0 and needs no force.
        ASSERT_EQ(run_unpack(name, dir.file("src"), false, err), 0) << err.str();
        EXPECT_EQ(err.str(), told(c.unpack_warnings));
        std::ostringstream build_err;
        // The other half of the promise: what unpack warned of must really be refused by build, or
        // the warning would be false.
        EXPECT_EQ(run_build(dir.file("src"), dir.file("again"), name, build_err), 1) << "build took the sources";

        std::ostringstream out, check_err;
        run_check(name, out, check_err);
        // The fixture's own warnings come first; the problems, if any, after.
        EXPECT_NE(check_err.str().find(told(c.check_warnings)), std::string::npos) << check_err.str();
        // With no warning expected the search above looks for an empty text, which is found in any
        // output, so the absence of the message is tested on its own.
        if (c.check_warnings.empty()) {
            EXPECT_EQ(check_err.str().find("is defined before"), std::string::npos) << check_err.str();
        }
    }
}

TEST(Check, ListsEverySeededProblemOnceWithItsPlace)
{
    auto book = every_feature_book();
    // The highest frame style is 9 and the highest colour 15, so both values are just plainly out
    // of range, and both are told at the book header.
    book.header.title_frame_style = 12;
    book.header.menu_bar_bg = 16;
    book.chapters[1].record.text_fg = 20;
    book.chapters[2].lines = {"fine", std::string(90, 'x')};
    ChapterSource long_claim;
    long_claim.record.title = "Long";
    long_claim.lines = {"a"};
    // One false length gives two problems: 60000 passes the limit of 50000, and a text that long
    // would also run past the end of the file.
    long_claim.text_length = 60000;
    book.chapters.push_back(long_claim);
    ChapterSource doubled;
    doubled.record.title = "Doubled";
    // A code of 0 to 14 picks a byte from the table; 15 says that the next two codes are a byte of
    // their own. In the bytes below, 1, 2 and 3 give "bcd", 15 with E and A gives 234, the line
    // end, and 4 and 1 give "eb". The table has "a" (97) at places 0 and 13, which is the other
    // problem.
    doubled.code_table = CodeTable{'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm', 'a', 'o'};
    doubled.coded = std::vector<uint8_t>{0x12, 0x3F, 0xEA, 0x41}; // "bcd", line end, then "eb" left over
    book.chapters.push_back(doubled);
    book.definitions->entries[0].definition_lines = 25;
    book.definitions->entries[2].definition_width = 90;
    // An offset far past the end of the file, yet positive even when read as a signed number.
    book.overrides.font_offset = 0x7FFFFFF0;

    const auto file = bind_book(reader_image(), book);
    Problems problems;
    read_bound_book(file, reader_image().size(), "B", problems);
    // Each entry holds the exact place and a part of the message, so the wording around it may
    // change.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"B: book header", "title_frame_style is 12 (at most 9)"},
        {"B: book header", "menu_bar_bg is 16 (at most 15)"},
        {"B: chapter 2 (Chapter 2)", "text_fg is 20 (at most 15)"},
        {"B: chapter 3 (Chapter 3), line 2", "90 characters long (at most 81)"},
        {"B: chapter 4 (Long)", "text_length is 60000 (at most 50000)"},
        {"B: chapter 4 (Long)", "lies outside the book"},
        {"B: chapter 5 (Doubled)", "holds byte 97 more than once"},
        {"B: chapter 5 (Doubled)", "2 characters after the last line end"},
        {"B: definition 1 (modem)", "definition_lines is 25 (at most 19)"},
        {"B: definition 3 (empty)", "definition_width is 90 (at most 80)"},
        {"B: font", "lies outside the book"},
    };
    // Every problem told must fit exactly one entry, so an unexpected one is named at once. The
    // comparison of the numbers afterwards notices when one was not told.
    for (const auto& p : problems.list()) {
        const auto found = std::count_if(expected.begin(), expected.end(), [&](const auto& e) {
            return e.first == p.place && p.message.find(e.second) != std::string::npos;
        });
        EXPECT_EQ(found, 1) << "unexpected: " << p.place << ": " << p.message;
    }
    EXPECT_EQ(problems.list().size(), expected.size());
}

// A record or text one past each limit of the format: each is told with the limit it passes.
TEST(Check, TellsEachLimitThatABoundBookPasses)
{
    // Each value is one past its limit. The title of 50 and the word of 30 are still allowed;
    // their length bytes are raised further down.
    BookSource book;
    book.chapters.resize(2);
    book.chapters[0].record.title = "Many";
    book.chapters[0].lines.assign(791, "a");
    book.chapters[1].record.title = std::string(50, 't');
    book.chapters[1].lines = {std::string(82, 'w')};
    book.definitions.emplace();
    book.definitions->entries.resize(1);
    book.definitions->entries[0].word = std::string(30, 'd');
    book.definitions->entries[0].lines.assign(20, "x");
    // This line also gives the entry its derived width of 82, so it leads to two problems, one for
    // the width field and one for the line.
    book.definitions->entries[0].lines[0] = std::string(82, 'x');
    auto file = bind_book(reader_image(), book);
    // Length bytes that no writer puts there: a title of 51 and a word of 31.
    const size_t start = reader_image().size();
    // A view of the file's bytes, used to find the places to patch. The offsets have to be read
    // through it before the file is shortened and given its new sum.
    const std::span<const uint8_t> bytes = file;
    const auto prefix = ContainerPrefix::parse(bytes.subspan(start, container_prefix_size));
    ByteReader table(bytes.subspan(start + container_prefix_size, table_offset_size));
    const auto header = DefinitionsHeader::parse(bytes.subspan(prefix.definitions_offset, definitions_header_size));
    // The second record starts one record's size into the table, and its first byte is the title's
    // length.
    file[table.u32() + chapter_record_size] = 51;
    // The index offset counts from the start of the definitions block, so the two are added. The
    // first byte of an entry is the length of its word.
    file[prefix.definitions_offset + header.index_offset] = 31;
    // The old sum is taken off and a new one put on, so that the patched file is again consistent
    // and only the limits are at issue.
    file.resize(file.size() - 4);
    file = with_sum(std::move(file));

    Problems problems;
    read_bound_book(file, start, "B", problems);
    // The place shows 50 characters although the length byte says 51: the name is cut to what the
    // field can hold.
    const std::string second = "B: chapter 2 (" + std::string(50, 't') + ")";
    const std::string definition = "B: definition 1 (" + std::string(30, 'd') + ")";
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"B: chapter 1 (Many)", "the text has 791 lines (at most 790)"},
        {second, "the title's length is 51 (at most 50)"},
        {second + ", line 1", "the line is 82 characters long (at most 81)"},
        {definition, "the word's length is 31 (at most 30)"},
        {definition, "definition_lines is 20 (at most 19)"},
        {definition, "definition_width is 82 (at most 80)"},
        {definition, "the text has 20 lines (at most 19)"},
        {definition + ", line 1", "the line is 82 characters long (at most 81)"},
    };
    std::vector<std::pair<std::string, std::string>> told;
    for (const auto& p : problems.list())
        told.emplace_back(p.place, p.message);
    // The whole list is compared, so the order counts as well: chapters before definitions, and a
    // record's own fields before the lines of its text.
    EXPECT_EQ(told, expected);
}

// What the reader shows is all that is kept, cut where the reader cuts it; what lies past a
// cut is still told of where the reader reads it.
TEST(Check, KeepsWhatTheReaderShowsAndTellsTheRest)
{
    BookSource book;
    book.chapters.resize(2);
    book.chapters[0].record.title = "Many";
    book.chapters[0].lines.assign(800, "a");
    // The third line is too long and lies among the lines that are kept, so one text shows both
    // cuts.
    book.chapters[0].lines[2] = std::string(300, 'x');
    // 65535 line ends, of which the reader's buffer takes 50000 bytes: 100000 lines.
    book.chapters[1].record.title = "Ends";
    // With the line end at place 0 of the table, a byte of 0x00 is two codes of 0 and so two empty
    // lines. That is how 50000 bytes make 100000 lines.
    book.chapters[1].code_table = CodeTable{line_end, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm', 'n'};
    book.chapters[1].coded = std::vector<uint8_t>(65535, 0x00);
    book.definitions.emplace();
    auto& entries = book.definitions->entries;
    // One entry more than the limit, to show that the entries past it are dropped and the count is
    // told once.
    entries.resize(max_definitions + 1);
    for (auto& e : entries)
        e.word = "w", e.lines = {"x"};
    entries[0].word = "tall";
    entries[0].lines.assign(40, "t");
    // The field is set to an allowed value, so that only the text with its 40 lines is told and
    // not the field too.
    entries[0].definition_lines = 19;
    entries[1].word = "big";
    entries[1].coded = std::vector<uint8_t>(max_definition_coded_size + 1, 0x00);
    // The lines and the width are set to allowed values, so that the size of the coded text is the
    // one problem of this entry.
    entries[1].definition_lines = 1;
    entries[1].definition_width = 1;

    Problems problems;
    const auto read = read_bound_book(bind_book(reader_image(), book), reader_image().size(), "B", problems);
    std::vector<std::pair<std::string, std::string>> told;
    for (const auto& p : problems.list())
        told.emplace_back(p.place, p.message);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"B: chapter 1 (Many)", "the text has 800 lines (at most 790)"},
        {"B: chapter 1 (Many), line 3", "the line is 300 characters long (at most 81)"},
        {"B: chapter 2 (Ends)", "text_length is 65535 (at most 50000)"},
        {"B: chapter 2 (Ends)", "the text has 100000 lines (at most 790)"},
        {"B: definitions", "entry_count is 1501 (at most 1500)"},
        {"B: definition 1 (tall)", "the text has 40 lines (at most 19)"},
        {"B: definition 2 (big)", "coded_size is 2001 (at most 2000)"},
    };
    EXPECT_EQ(told, expected);

    ASSERT_EQ(read.chapter_lines.size(), 2u);
    // 790 of the 800 lines are kept, although the problem above tells the full number.
    EXPECT_EQ(read.chapter_lines[0].size(), 790u);
    EXPECT_EQ(read.chapter_lines[0][2], std::string(81, 'x'));
    // Of the 100000 empty lines the first 790 are kept, so the limit holds for a text that is all
    // line ends too.
    EXPECT_EQ(read.chapter_lines[1], std::vector<std::string>(790));
    ASSERT_EQ(read.definition_entries.size(), size_t{max_definitions});
    EXPECT_EQ(read.definition_lines[0], std::vector<std::string>(19, "t"));
    // A coded text past its limit is not read at all, so its lines are empty and its mark below is
    // false, while the entry itself still counts.
    EXPECT_EQ(read.definition_lines[1], std::vector<std::string>{});
    EXPECT_EQ(read.definition_read, [] {
        std::vector<bool> read(max_definitions, true);
        read[1] = false;
        return read;
    }());
}

// As in the reader, an entry count of 0 or less defines no word: no problem, and unpack
// needs no --force.
TEST(Check, ADefinitionsEntryCountOfZeroOrLessDefinesNoWord)
{
    struct Case {
        std::optional<int16_t> entry_count;   // instead of the entries' number
        size_t entries;
    };
    // -1 leaves two entries in the file that must be passed over, -32768 is the lowest value the
    // field takes, and the last case lets the writer count no entries.
    const Case cases[] = {
        {-1, 2},
        {-32768, 0},
        {std::nullopt, 0}, // an empty definitions file builds this
    };
    for (const auto& c : cases) {
        auto book = every_feature_book();
        book.definitions->entries.resize(c.entries);
        book.definitions->entry_count = c.entry_count;
        TempDir dir;
        write_bytes(dir.file("book"), bind_book(reader_image(), book));
        Problems problems;
        const auto read = read_bound_book(bytes_of(dir.file("book")), reader_image().size(), "B", problems);
        // A problem is recorded with its text and the loop goes on, so that one run shows them for
        // each case.
        for (const auto& p : problems.list())
            ADD_FAILURE() << c.entries << ": " << p.place << ": " << p.message;
        EXPECT_TRUE(read.definition_entries.empty());
        std::ostringstream err;
        // Without force, this call fails if the count is taken for a problem.
        EXPECT_EQ(run_unpack(dir.file("book"), dir.file("src"), false, err), 0) << err.str();
    }
}

TEST(Check, ReportsTheSumAndTheExitStatus)
{
    TempDir dir;
    auto file = bind_book(reader_image(), every_feature_book());
    write_bytes(dir.file("good"), file);
    file[file.size() - 10] ^= 0xFF; // inside the font, covered by the sum
    write_bytes(dir.file("bad"), file);
    // The fixture's program chapter with a line of text, its 81-character line and its
    // backgrounds of 8..15 are warned of; they are no problem.
    const auto warnings = [&](const std::string& name) {
        // The lines are made for a given file name, because the good and the bad copy must give
        // the same warnings and differ only in the problem that follows.
        const std::string at = "octavo-pack: warning: " + dir.file(name) + ": ";
        std::string all = at + "chapter 2 (Chapter 2), line 1: the chapter runs the program \"PROGRAM,ARGS\" (its "
                               "first line starts with \"#\"): its other line is never shown; begin the first line "
                               "otherwise to show the text\n" +
                          at + "chapter 3 (Chapter 3), line 1, column 81: the screen shows the first 80 characters "
                               "of a line, markup included: this one and any after it are cut off (the bars of a "
                               "link show as blanks and take their columns)\n";
        // The shown colour is the set one less 8: bottom_bg is 9, light-blue, and shows as 1,
        // blue. The first chapter's status_bg is 7 and so is not in the list, while the other two
        // have 8 and 9.
        const std::tuple<const char*, const char*, const char*, const char*, int> backgrounds[] = {
            {"book header", "bottom_bg", "light-blue", "blue", 1},
            {"book header", "help_bg", "light-cyan", "cyan", 3},
            {"book header", "menu_frame_bg", "light-magenta", "magenta", 5},
            {"book header", "menu_text_bg", "white", "light-grey", 7},
            {"chapter 2 (Chapter 2)", "status_bg", "dark-grey", "black", 0},
            {"chapter 3 (Chapter 3)", "status_bg", "light-blue", "blue", 1}};
        for (const auto& [place, field, colour, shown, number] : backgrounds)
            all += at + place + ": " + field + " \"" + colour + "\": a background of 8..15 shows as the colour 8 "
                   "below it with blinking text, here " + shown + " (" + std::to_string(number) + "); write \"" +
                   shown + "\" for steady text\n";
        return all;
    };
    std::ostringstream out, err;
    // Warnings alone leave the exit status at 0.
    EXPECT_EQ(run_check(dir.file("good"), out, err), 0);
    EXPECT_EQ(err.str(), warnings("good"));
    std::ostringstream bad_err;
    EXPECT_EQ(run_check(dir.file("bad"), out, bad_err), 1);
    // The bad copy gives the same warnings first and then the sum. Only the start is compared, as
    // the numbers of the message follow.
    EXPECT_EQ(bad_err.str().rfind(warnings("bad") + "octavo-pack: " + dir.file("bad") + ": sum: ", 0), 0u)
        << bad_err.str();
    // Check takes a directory of sources as well as a bound book.
    EXPECT_EQ(run_check(OCTAVO_GUIDE_DIR, out, err), 0);
}

// A book bound to another program than the reader does not open when it is run: check
// says so among its problems; unpack and export, the way to bind it to the reader again,
// say so and go on.
TEST(Check, SaysWhenABooksProgramPartIsNotTheReader)
{
    TempDir dir;
    BookSource book;
    book.chapters.push_back(octavo::testing::chapter("One", {"a"}));
    book.chapters.push_back(octavo::testing::chapter("Two", {"b"}));
    const std::string other = dir.file("other.book"), marked = dir.file("marked.book");
    // The two files hold the same book and differ only in whether the program before it has the
    // reader's mark, so the mark alone decides the result.
    write_bytes(other, bind_book(octavo::testing::small_program(false), book));
    write_bytes(marked, bind_book(octavo::testing::small_program(), book));
    write_bytes(dir.file("program"), octavo::testing::small_program(false));
    // The sentence is shared because the commands differ only in what stands before it: check
    // tells it as a problem and ends with 1, while unpack and export tell it as a warning and end
    // with 0.
    const std::string not_reader = ": the program part is not the reader: an ELF program without the Octavo "
                                   "reader's mark, so running this file does not open its book (unpack it and "
                                   "build it again to bind it to the reader)\n";

    std::ostringstream out, err;
    EXPECT_EQ(run_check(other, out, err), 1);
    EXPECT_EQ(err.str(), "octavo-pack: " + other + not_reader);
    EXPECT_EQ(out.str(), other + ": 1 problem, 0 warnings\n");
    std::ostringstream unpack_err;
    EXPECT_EQ(run_unpack(other, dir.file("sources"), false, unpack_err), 0);
    EXPECT_EQ(unpack_err.str(), "octavo-pack: warning: " + other + not_reader);
    EXPECT_TRUE(std::filesystem::exists(dir.file("sources/book.toml")));
    std::ostringstream export_err;
    EXPECT_EQ(run_export(other, dir.file("other.txt"), std::nullopt, export_err), 0);
    EXPECT_EQ(export_err.str(), "octavo-pack: warning: " + other + not_reader);
    EXPECT_TRUE(std::filesystem::exists(dir.file("other.txt")));

    // A program with nothing behind it has its own message, since advice to unpack it would be of
    // no use there.
    std::ostringstream bare_out, bare_err;
    EXPECT_EQ(run_check(dir.file("program"), bare_out, bare_err), 1);
    EXPECT_EQ(bare_err.str(), "octavo-pack: " + dir.file("program") + ": an ELF program that is not the reader, "
                                                                      "with no book bound to it: there is no book to "
                                                                      "check\n");
    std::ostringstream marked_out, marked_err;
    EXPECT_EQ(run_check(marked, marked_out, marked_err), 0);
    // The marked program gives neither a problem nor a warning, so a book this small is a fair
    // basis for the other case.
    EXPECT_EQ(marked_out.str(), marked + ": no problems found\n") << marked_err.str();
}

// A DOS program file: an MZ header giving `image_length`, the image, the container and
// the sum, with the book's offsets counted from `image_length`.
std::vector<uint8_t> dos_book(const BookSource& book, uint32_t image_length, bool full_last_page = false)
{
    std::vector<uint8_t> image(image_length, 0x90);
    // The header gives the number of pages of 512 bytes, the last one counted even if partly
    // filled, and the bytes used in that last page. 1500 bytes are 3 pages with 476 in the last;
    // 2048 are 4 pages with 0, which means a full one.
    const uint32_t pages = (image_length + 511) / 512;
    const uint32_t last = full_last_page ? 0 : image_length % 512;
    ByteWriter header;
    header.raw(std::vector<uint8_t>{'M', 'Z'});
    header.u16(static_cast<uint16_t>(last));
    header.u16(static_cast<uint16_t>(pages));
    // The header overwrites the first six bytes of the image and adds none, so the length it
    // states stays true.
    std::copy(header.bytes().begin(), header.bytes().end(), image.begin());
    return bind_container(image, build_container(book, image_length));
}

// Reads a book that must have no problems. One that is found fails the test with its place, but
// the book is still returned for the comparisons.
BoundBook read_clean(const std::vector<uint8_t>& file, uint64_t offset)
{
    Problems problems;
    auto book = read_bound_book(file, offset, "new", problems);
    for (const auto& p : problems.list())
        ADD_FAILURE() << p.place << ": " << p.message;
    return book;
}

// Compares what must stay the same when a book moves. The chapters' text offsets are left out on
// purpose, since they count from the start of the file and change with the size of the program.
void expect_same_content(const BoundBook& a, const BoundBook& b)
{
    EXPECT_EQ(a.chapter_lines, b.chapter_lines);
    ASSERT_EQ(a.records.size(), b.records.size());
    for (size_t i = 0; i < a.records.size(); ++i) {
        EXPECT_EQ(a.records[i].title, b.records[i].title);
        EXPECT_EQ(a.records[i].status_bg, b.records[i].status_bg);
    }
    EXPECT_EQ(a.header, b.header);
    EXPECT_EQ(a.definition_lines, b.definition_lines);
    EXPECT_EQ(a.definition_entries, b.definition_entries); // relative offsets do not move
    EXPECT_EQ(a.font, b.font);
}

TEST(Rebind, MovesTheBookBehindTheReaderAndShiftsEveryOffset)
{
    // A single chapter with definitions and a font has offsets in the short prefix and in its one
    // record, without a table, so they are shifted by another path than in the full book.
    BookSource single;
    single.chapters.push_back(every_feature_book().chapters[0]);
    single.definitions = every_feature_book().definitions;
    single.font = every_feature_book().font;
    struct Case {
        const char* what;
        BookSource book;
        uint32_t image_length;
        bool full_last_page;
    };
    // The lengths are chosen for the DOS header: a last page partly filled in the first two, and
    // one of exactly 512 bytes in the third, where the field is 0.
    for (const auto& c : {Case{"many chapters", every_feature_book(), 25748, false},
                          Case{"single chapter", single, 1500, false},
                          Case{"full last page", every_feature_book(), 2048, true}}) {
        TempDir dir;
        const auto old = dos_book(c.book, c.image_length, c.full_last_page);
        write_bytes(dir.file("OLD.EXE"), old);
        std::ostringstream err;
        // No offset is given, so the start of the book has to come from the DOS header.
        ASSERT_EQ(run_rebind(dir.file("OLD.EXE"), dir.file("new"), std::nullopt, reader_path, false, err), 0)
            << c.what << ": " << err.str();
        EXPECT_EQ(err.str(), "") << c.what;
        const auto bound = bytes_of(dir.file("new"));
        EXPECT_EQ(program_file_sum(bound), stored_sum(bound)) << c.what;
        // The start of the book in the new file is worked out from its ELF image and must be the
        // reader's size, with nothing in between.
        const auto offset = elf_image_length(bound);
        ASSERT_EQ(offset, reader_image().size()) << c.what;
        // The old file is read at its own offset and the new one at the reader's; both must be
        // without problems and hold the same content.
        expect_same_content(read_clean(old, c.image_length), read_clean(bound, *offset));
        // The source file must not be changed by the command.
        EXPECT_EQ(bytes_of(dir.file("OLD.EXE")), old) << c.what;
    }
}

// A text of 0 bytes is never read: an empty chapter's text_offset may point anywhere, and
// rebinding leaves one outside the book as it is.
TEST(Rebind, AnEmptyChaptersTextMayPointAnywhere)
{
    for (const size_t chapters : {1, 3}) {
        // 0 lies before the book, and 0xFFFFFFF0 is so high that adding the shift to it would pass
        // 32 bits.
        for (const uint32_t offset : {0u, 0xFFFFFFF0u}) {
            SCOPED_TRACE(std::to_string(chapters) + " chapters, offset " + std::to_string(offset));
            BookSource book = every_feature_book();
            book.chapters.resize(chapters);
            book.chapters[0].lines = {};
            book.chapters[0].text_offset = offset;
            TempDir dir;
            const auto old = dos_book(book, 3000);
            write_bytes(dir.file("OLD.EXE"), old);
            // The odd offset must already be no problem in the old file, or the test would not
            // show what rebinding does.
            read_clean(old, 3000);
            std::ostringstream err;
            ASSERT_EQ(run_rebind(dir.file("OLD.EXE"), dir.file("new"), std::nullopt, reader_path, false, err), 0)
                << err.str();
            EXPECT_EQ(err.str(), "");
            const auto rebound = read_clean(bytes_of(dir.file("new")), reader_image().size());
            ASSERT_EQ(rebound.records.size(), chapters);
            // The offset is compared with the one put in, so it was neither shifted nor set to
            // something tidier.
            EXPECT_EQ(rebound.records[0].text_offset, offset);
            EXPECT_EQ(rebound.chapter_lines[0], std::vector<std::string>{});
        }
    }
}

TEST(Rebind, RefusesAWrongSumOrAnImplausibleHeaderUnlessTold)
{
    TempDir dir;
    const auto book = every_feature_book();
    std::ostringstream err;

    auto damaged = dos_book(book, 3000);
    // Byte 10 lies after the header fields that give the length and inside the first range of the
    // sum, so the sum is the one thing wrong.
    damaged[10] ^= 1;
    write_bytes(dir.file("DAMAGED.EXE"), damaged);
    EXPECT_EQ(run_rebind(dir.file("DAMAGED.EXE"), dir.file("a"), std::nullopt, reader_path, false, err), 1);
    EXPECT_FALSE(std::filesystem::exists(dir.file("a")));
    EXPECT_EQ(run_rebind(dir.file("DAMAGED.EXE"), dir.file("a"), std::nullopt, reader_path, true, err), 0);

    // The header claims 4000 bytes, but the book starts at 3000.
    auto wrong = dos_book(book, 3000);
    // The fields give 160 bytes in the last of 8 pages: 7 * 512 + 160 = 3744, which is past the
    // start of the book at 3000.
    wrong[2] = 0xA0, wrong[3] = 0x00, wrong[4] = 8, wrong[5] = 0;
    wrong.resize(wrong.size() - 4);
    // With the sum made anew, a refusal can come only from the place where the header puts the
    // book.
    wrong = with_sum(wrong);
    write_bytes(dir.file("WRONG.EXE"), wrong);
    err.str("");
    EXPECT_EQ(run_rebind(dir.file("WRONG.EXE"), dir.file("b"), std::nullopt, reader_path, false, err), 1);
    EXPECT_NE(err.str().find("--offset"), std::string::npos) << err.str();
    EXPECT_FALSE(std::filesystem::exists(dir.file("b")));
    // An offset given by the user is taken instead of the header's, and no force is needed since
    // the sum is right.
    EXPECT_EQ(run_rebind(dir.file("WRONG.EXE"), dir.file("b"), 3000, reader_path, false, err), 0) << err.str();
    expect_same_content(read_clean(wrong, 3000), read_clean(bytes_of(dir.file("b")), reader_image().size()));

    auto headerless = dos_book(book, 3000);
    // Without the letters "MZ" the file states no length, so the command has to ask for the
    // offset.
    headerless[0] = 'X';
    headerless.resize(headerless.size() - 4);
    headerless = with_sum(headerless);
    write_bytes(dir.file("PLAIN.BIN"), headerless);
    err.str("");
    EXPECT_EQ(run_rebind(dir.file("PLAIN.BIN"), dir.file("c"), std::nullopt, reader_path, false, err), 1);
    EXPECT_NE(err.str().find("--offset"), std::string::npos);
}

TEST(Rebind, AnOffsetBeyondTheBookIsRefusedHoweverLarge)
{
    TempDir dir;
    const auto old = dos_book(every_feature_book(), 3000);
    write_bytes(dir.file("OLD.EXE"), old);
    constexpr uint64_t top = std::numeric_limits<uint64_t>::max();
    // The prefix and the sum need 13 bytes: offsets near 2^64 must not wrap into the file.
    for (const uint64_t offset : {top, top - 4, top - 12, uint64_t{old.size()} - 12, uint64_t{old.size()} + 1}) {
        std::ostringstream err;
        EXPECT_EQ(run_rebind(dir.file("OLD.EXE"), dir.file("new"), offset, reader_path, true, err), 1) << offset;
        EXPECT_EQ(err.str(), "octavo-pack: " + dir.file("OLD.EXE") + ": the offset " + std::to_string(offset) +
                                 " lies beyond the book\n");
        EXPECT_FALSE(std::filesystem::exists(dir.file("new")));
    }
    std::ostringstream err;
    // 13 bytes before the end is the last offset with room for the prefix of 9 and the sum of 4.
    // What stands there is no real book, so only the absence of this one message is tested and not
    // the result.
    run_rebind(dir.file("OLD.EXE"), dir.file("new"), old.size() - 13, reader_path, true, err);
    EXPECT_EQ(err.str().find("lies beyond the book"), std::string::npos) << err.str();
}

TEST(MzImageLength, PagesAndBytesInTheLastPage)
{
    // Makes just the six bytes that the length is worked out from, each number with its low byte
    // first.
    const auto mz = [](uint16_t last, uint16_t pages) {
        return std::vector<uint8_t>{'M', 'Z', static_cast<uint8_t>(last), static_cast<uint8_t>(last >> 8),
                                    static_cast<uint8_t>(pages), static_cast<uint8_t>(pages >> 8)};
    };
    // A last page of 0 bytes counts as full: 4 * 512 = 2048. Otherwise the pages before it are
    // full: 2 * 512 + 476 = 1500.
    EXPECT_EQ(mz_image_length(mz(0, 4)), 2048u);
    EXPECT_EQ(mz_image_length(mz(476, 3)), 1500u);
    EXPECT_EQ(mz_image_length(mz(1, 1)), 1u);
    // The same size of input without the "MZ" mark gives no length at all, which is not the same
    // as a length of 0.
    EXPECT_EQ(mz_image_length(std::vector<uint8_t>{'P', 'K', 0, 0, 1, 0}), std::nullopt);
}

} // namespace
