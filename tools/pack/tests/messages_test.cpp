// Errors that say what to do: each source's one problem with its exact place and message.
#include <gtest/gtest.h>

#include <sstream>

#include "pack/commands.h"
#include "pack/manifest.h"
#include "support/temp_dir.h"

using namespace octavo::pack;
using octavo::testing::TempDir;

namespace {

struct ErrorCase {
    const char* what;
    std::string manifest;
    std::string place;     // relative to the source directory
    std::string message;   // "@" stands for the source directory
};

TEST(Messages, EachErrorNamesItsPlaceAndWhatToDo)
{
    const std::string chapter = "[[chapter]]\ntitle = \"One\"\nfile = \"one.txt\"\n";
    const ErrorCase cases[] = {
        {"table header", "[book\n" + chapter, "book.toml:1:6",
         "not valid TOML in this table header: expected ']', found the end of the line"},
        {"value", "[book]\ntitle_lines = \n" + chapter, "book.toml:2:15",
         "not valid TOML in this key-value pair: expected value, found the end of the line"},
        {"key twice", chapter + "title = \"Again\"\n", "book.toml:4:9",
         "not valid TOML in this key-value pair: cannot redefine existing string 'title'"},
        {"misspelt field", "[[chapter]]\ntitel = \"One\"\nfile = \"one.txt\"\n", "book.toml:2:1",
         "unknown field \"titel\" in [[chapter]]; did you mean \"title\"?"},
        {"misspelt colour field", "[book]\nmenu_bar_gb = 1\n" + chapter, "book.toml:2:1",
         "unknown field \"menu_bar_gb\" in [book]; did you mean \"menu_bar_bg\"?"},
        {"misspelt section", "[defintions]\nfile = \"one.txt\"\n" + chapter, "book.toml:1:2",
         "unknown section \"defintions\"; did you mean \"definitions\"?"},
        {"unknown and far from any", "[book]\nauthor = \"Me\"\n" + chapter, "book.toml:2:1",
         "unknown field \"author\" in [book]"},
        {"missing chapter file", "[[chapter]]\nfile = \"gone.txt\"\n", "gone.txt",
         "cannot read the chapter file: No such file or directory (named at @book.toml:2:8)"},
        {"missing definitions file", chapter + "[definitions]\nfile  =  \"defs.txt\"\n", "defs.txt",
         "cannot read the definitions file: No such file or directory (named at @book.toml:5:10)"},
        {"no chapter", "[book]\n", "book.toml", "the book needs at least one [[chapter]]"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        dir.write("book.toml", c.manifest);
        dir.write("one.txt", "Text.\n");
        Problems problems;
        load_sources(dir.path(), problems);
        std::string expected = c.message;
        if (const auto at = expected.find('@'); at != std::string::npos)
            expected.replace(at, 1, dir.path().string() + "/");
        ASSERT_EQ(problems.list().size(), 1u) << c.what;
        EXPECT_EQ(problems.list()[0].place, dir.file(c.place)) << c.what;
        EXPECT_EQ(problems.list()[0].message, expected) << c.what;
    }
}

// A bound book and a bare reader, as rebind, check, unpack and export see them.
TEST(Messages, BooksThatAreNotWhatTheCommandWants)
{
    TempDir dir;
    dir.write("src/book.toml", "[[chapter]]\nfile = \"one.txt\"\n");
    dir.write("src/one.txt", "Text.\n");
    std::ostringstream err;
    ASSERT_EQ(run_build(dir.file("src"), dir.file("book"), "/proc/self/exe", err), 0) << err.str();
    ASSERT_EQ(run_build(dir.file("src"), dir.file("reader-image"), "/proc/self/exe", err), 0);
    const std::string bare = OCTAVO_READER_PATH;
    struct Case {
        const char* what;
        std::function<int(std::ostream&)> run;
        std::string message;
    };
    const Case cases[] = {
        {"rebind a Linux book",
         [&](auto& e) { return run_rebind(dir.file("book"), dir.file("new"), std::nullopt, bare, false, e); },
         dir.file("book") + ": already a book for Linux, bound to its reader: there is nothing to rebind; nothing "
                            "written"},
        {"rebind a bare reader",
         [&](auto& e) { return run_rebind(bare, dir.file("new"), std::nullopt, bare, false, e); },
         bare + ": a Linux reader with no book bound to it: there is nothing to rebind; nothing written"},
        {"check a bare reader",
         [&](auto& e) {
             std::ostringstream out;
             return run_check(bare, out, e);
         },
         bare + ": a reader with no book bound to it: there is no book to check"},
        {"unpack a bare reader", [&](auto& e) { return run_unpack(bare, dir.file("new"), false, e); },
         bare + ": a reader with no book bound to it: there is no book to unpack"},
        {"export a bare reader", [&](auto& e) { return run_export(bare, dir.file("new"), "txt", e); },
         bare + ": a reader with no book bound to it: there is no book to export"},
    };
    for (const auto& c : cases) {
        std::ostringstream e;
        EXPECT_EQ(c.run(e), 1) << c.what;
        EXPECT_EQ(e.str(), "octavo-pack: " + c.message + "\n") << c.what;
        EXPECT_FALSE(std::filesystem::exists(dir.file("new"))) << c.what;
    }
}

} // namespace
