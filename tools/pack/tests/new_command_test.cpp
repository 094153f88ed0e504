// octavo-pack new: a book that builds and checks clean as it stands, whose manifest names
// every field with its true default.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "pack/commands.h"
#include "pack/manifest_fields.h"
#include "pack/sources.h"
#include "support/temp_dir.h"

using namespace octavo::pack;
using octavo::testing::TempDir;
using octavo::testing::read_file;

namespace {

// Runs the new command in temporary directories and then uses its result as a reader of the
// welcome text would: building it, checking it and editing its manifest. In those tests run_new
// comes first, and run_build takes the directory it wrote, with the running test program passed as
// the reader. The last two tests cover the refusals, where what was there before must survive.
const std::string reader = "/proc/self/exe";

TEST(NewCommand, ItsTextFitsWhateverTheDirectoryIsCalled)
{
    TempDir dir;
    // The text names a short plain directory as given, any other as "DIR".
    const std::string at_most = dir.file("");
    // The first name is filled up to exactly 40 bytes, so a temporary path of 22 gets 18 more; the
    // path must be shorter than 40, as the subtraction is unsigned. The second is longer than
    // that, and the third holds a space, an accent and the ` and | that chapter text uses as
    // markup.
    for (const auto& name : {at_most + std::string(40 - at_most.size(), 'd'), at_most + std::string(60, 'd'),
                             at_most + "caf\u00E9 |`x`|"}) {
        std::ostringstream err;
        ASSERT_EQ(run_new(name, err), 0) << err.str();
        ASSERT_EQ(run_build(name, name + ".book", reader, err, {.strict = true}), 0) << err.str();
    }
}

// The welcome chapter's commands, run as it gives them from the directory where `new` ran.
TEST(NewCommand, TheWelcomeChaptersBuildCommandWorksAsItStands)
{
    // A plain name, one with a hyphen, and one with a parent that does not exist yet and a slash
    // at the end.
    for (const std::string dir : {"mybook", "my-book", "shelf/mybook-book/"}) {
        SCOPED_TRACE(dir);
        // Needed before run_new and until the end of the round: the paths below are relative, as
        // they are in the text's own commands.
        const octavo::testing::CurrentTempDir here;
        std::ostringstream err;
        ASSERT_EQ(run_new(dir, err), 0) << err.str();
        const auto text = read_file(std::filesystem::path(dir) / "01-welcome.txt");
        std::istringstream lines(std::string(text.begin(), text.end()));
        std::string line;
        // Stops with the build command in line and the stream at the line after it, which is read
        // further down.
        while (std::getline(lines, line) && !line.starts_with("    octavo-pack build ")) {
        }
        std::istringstream words(line);
        std::string program, command, sources, option, book, run;
        // Splits at spaces, so the directory names above must not contain any.
        words >> program >> command >> sources >> option >> book;
        EXPECT_EQ(sources, dir);
        ASSERT_EQ(option, "-o") << line;
        // Builds with the words taken from the text, not with the test's own, so a wrong path in
        // the chapter fails here.
        EXPECT_EQ(run_build(sources, book, reader, err), 0) << err.str();
        EXPECT_TRUE(std::filesystem::is_regular_file(book));
        // The command that runs the book must be on the very next line.
        std::getline(lines, run);
        EXPECT_EQ(run, "    ./" + book);
    }
}

TEST(NewCommand, WritesABookThatBuildsAndChecksClean)
{
    TempDir dir;
    std::ostringstream err;
    ASSERT_EQ(run_new(dir.file("mine"), err), 0) << err.str();
    ASSERT_EQ(run_build(dir.file("mine"), dir.file("book"), reader, err, {.strict = true}), 0) << err.str();
    std::ostringstream out;
    // The same command takes the source directory and then the finished book; both reports gather
    // in out, in this order.
    EXPECT_EQ(run_check(dir.file("mine"), out, err, {.strict = true}), 0);
    EXPECT_EQ(run_check(dir.file("book"), out, err, {.strict = true}), 0);
    EXPECT_EQ(out.str(), dir.file("mine") + ": no problems found\n" + dir.file("book") + ": no problems found\n");
    // err has been shared since run_new, so none of the four commands may have printed a thing.
    EXPECT_EQ(err.str(), "");

    Problems problems;
    const auto sources = load_sources(dir.file("mine"), problems);
    // Guards the index of the second chapter below.
    ASSERT_EQ(sources.book.chapters.size(), 2u);
    const auto& markup = sources.book.chapters[1].lines;
    // Looks within single lines, so markup broken across two lines would not be found.
    const auto has = [&](const std::string& part) {
        return std::any_of(markup.begin(), markup.end(), [&](const auto& l) { return l.find(part) != l.npos; });
    };
    EXPECT_TRUE(has("`emphasis`") && has("|hypertext|") && has("~|")) << "each kind of markup";
    ASSERT_TRUE(sources.book.definitions);
    EXPECT_EQ(sources.book.definitions->entries[0].word, "hypertext");
}

TEST(NewCommand, EveryCommentedFieldIsItsDefault)
{
    TempDir dir;
    std::ostringstream err;
    ASSERT_EQ(run_new(dir.file("mine"), err), 0);
    // Has to be built before book.toml is overwritten: this is the book with all the defaults left
    // unsaid.
    ASSERT_EQ(run_build(dir.file("mine"), dir.file("commented"), reader, err), 0) << err.str();
    // Uncomment every field but the font, which names a file that a new book does not have.
    const auto text = read_file(dir.file("mine/book.toml"));
    // Group 1 is the field without the "# " in front and without the padding and remark after it:
    // "# menu_row = 3   # note" gives "menu_row = 3". Prose comments lack the name = value form
    // and do not match.
    const std::regex field("^# ([a-z_]+ = [^#]*[^ #]) *(#.*)?$");
    std::istringstream lines(std::string(text.begin(), text.end()));
    std::string line, uncommented;
    size_t fields = 0;
    while (std::getline(lines, line)) {
        std::smatch m;
        if (std::regex_match(line, m, field) && !line.starts_with("# font")) {
            // str() copies the group before line, which m points into, is overwritten.
            line = m[1].str();
            ++fields;
        }
        // Other lines are kept as they are, so each field stays in its section.
        uncommented += line + "\n";
    }
    // Without this count, a pattern that matched nothing would leave the manifest unchanged and
    // the comparison below would pass. A field added to one of the tables but not to the new
    // manifest also fails here.
    EXPECT_EQ(fields, std::size(header_fields) + 2 + std::size(chapter_fields) + 2);
    dir.write("mine/book.toml", uncommented);
    ASSERT_EQ(run_build(dir.file("mine"), dir.file("written-out"), reader, err), 0) << err.str();
    // Both books come from the same reader and chapters, so a default wrongly stated in the
    // manifest shows up as differing bytes.
    EXPECT_EQ(read_file(dir.file("written-out")), read_file(dir.file("commented")));
}

TEST(NewCommand, NeverWritesIntoAUsedDirectory)
{
    TempDir dir;
    dir.write("used/notes.txt", "mine");
    std::ostringstream err;
    EXPECT_EQ(run_new(dir.file("used"), err), 1);
    EXPECT_EQ(err.str(), "octavo-pack: " + dir.file("used") + ": exists and is not empty; start a book in a new "
                                                              "directory\n");
    EXPECT_FALSE(std::filesystem::exists(dir.file("used/book.toml")));
}

TEST(NewCommand, RefusesAFileEvenAnEmptyOne)
{
    TempDir dir;
    for (const std::string content : {"", "mine"}) {
        dir.write("afile", content);
        std::ostringstream err;
        EXPECT_EQ(run_new(dir.file("afile"), err), 1);
        EXPECT_EQ(err.str(), "octavo-pack: " + dir.file("afile") + ": exists and is not a directory; start a book "
                                                                   "in a new directory\n");
        // The refusal must also leave the file's content as it was.
        EXPECT_EQ(read_file(dir.file("afile")), std::vector<uint8_t>(content.begin(), content.end()));
    }
}

} // namespace
