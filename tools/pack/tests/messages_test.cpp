// Errors that say what to do: each source's one problem with its exact place and message.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "pack/commands.h"
#include "pack/sources.h"
#include "format/cp437.h"
#include "support/temp_dir.h"

using namespace octavo::pack;
using octavo::testing::TempDir;

namespace {

// Feeds faulty manifests, files of the wrong kind and names with control characters to the loader
// and the commands, and compares the text they report in full. The first test writes each
// ErrorCase into a directory of its own and expects load_sources to add exactly one Problem. The
// second builds a book once in a directory that its cases share, then expects each command to fail
// and to leave nothing behind. The third sends the same names through the command line and through
// book.toml; toml_text escapes them for the manifest and holds_raw_controls scans what was
// printed.
struct ErrorCase {
    const char* what;
    // Written out as book.toml byte for byte, so the line ends in the text count too.
    std::string manifest;
    std::string place;     // relative to the source directory
    std::string message;   // "@" stands for the source directory
};

TEST(Messages, EachErrorNamesItsPlaceAndWhatToDo)
{
    const std::string chapter = "[[chapter]]\ntitle = \"One\"\nfile = \"one.txt\"\n";
    // Places are line:column, both counted from 1. Columns count characters, not bytes: after
    // "Café" the word no starts at column 24, though é takes two bytes. Text that is not closed is
    // reported one past its last character: screen_fg = "cyan has 17 characters, so column 18, and
    // a CRLF line end does not change that. A file that cannot be read is itself the place, and
    // the message then names the manifest position of its value.
    const ErrorCase cases[] = {
        {"table header", "[book\n" + chapter, "book.toml:1:6", "the section's name is not closed: end it with \"]\""},
        {"chapter header", "[[chapter]\nfile = \"one.txt\"\n", "book.toml:1:11",
         "the section's name is not closed: end it with \"]]\""},
        {"section twice", "[book]\n[book]\n" + chapter, "book.toml:2:1", "[book] is given twice"},
        {"no value", "[book]\ntitle_lines = \n" + chapter, "book.toml:2:15",
         "title_lines: the value is missing after \"=\""},
        {"key twice", chapter + "title = \"Again\"\n", "book.toml:4:9", "\"title\" is given twice in this section"},
        {"string not closed", "[book]\nscreen_fg = \"cyan\n" + chapter, "book.toml:2:18",
         "the text in quotes is not closed on its line: end it with \""},
        {"string not closed, CRLF", "[book]\r\nscreen_fg = 'cyan\r\n" + chapter, "book.toml:2:18",
         "the text in quotes is not closed on its line: end it with '"},
        {"string not closed at the end", "[book]\nexit_program = \"\"\"echo\n", "book.toml:2:24",
         "the text in quotes is not closed before the end of the file"},
        {"control character", "[book]\nexit_program = \"a\x1B\"\n" + chapter, "book.toml:2:18",
         "the control character U+001B cannot stand in a text: remove it"},
        {"unknown escape", "[book]\nexit_program = \"dir c:\\dos\"\n" + chapter, "book.toml:2:23",
         "unknown escape \\d in a text in quotes: a backslash itself is written \\\\"},
        {"flag as a word", "[[chapter]]\nfile = \"one.txt\"\nprint_enabled = no\n", "book.toml:3:17",
         "print_enabled: the value no must be a text in quotes, a number, true or false"},
        {"flag in capitals", "[[chapter]]\nfile = \"one.txt\"\nprint_enabled = True # yes\n", "book.toml:3:17",
         "print_enabled: the value True must be a text in quotes, a number, true or false"},
        {"colour without quotes", "[book]\nscreen_fg = light-cyan\n" + chapter, "book.toml:2:13",
         "screen_fg: the value light-cyan must be a text in quotes, a number, true or false"},
        {"number and letters", "[book]\nmenu_row = 12abc\n" + chapter, "book.toml:2:12",
         "menu_row: the value 12abc must be a text in quotes, a number, true or false"},
        {"word in a list after other text", "[book]\ntitle_lines = [\"Caf\u00E9\", no]\n" + chapter,
         "book.toml:2:24", "title_lines: the value no must be a text in quotes, a number, true or false"},
        {"leading zero", "[book]\nmenu_row = 08\n" + chapter, "book.toml:2:12",
         "menu_row: the number 08 must be written without leading zeros"},
        {"two values", "[book]\nmenu_row = 1 2\n" + chapter, "book.toml:2:14",
         "menu_row: only a comment (from \"#\") may follow the value on its line"},
        {"no equals sign", "[book]\ntitle \"x\"\n" + chapter, "book.toml:2:7",
         "\"=\" is missing after \"title\": a field is written as name = value"},
        {"list without commas", "[book]\ntitle_lines = [\"a\" \"b\"]\n" + chapter, "book.toml:2:20",
         "the items of a list are separated by \",\" and the list ends with \"]\""},
        {"list not closed", chapter + "[book]\ntitle_lines = [\"a\",\n", "book.toml:5:21",
         "the list is not closed with \"]\""},
        {"stray line", "[book]\n= 3\n" + chapter, "book.toml:2:1",
         "a line holds a field (name = value), a section ([name]) or a comment (# ...)"},
        {"table and list of tables", "[chapter]\n[[chapter]]\n", "book.toml:2:1",
         "[chapter] and [[chapter]] cannot both be given: write one or the other"},
        {"kept in the parser's words", "[book]\nscreen_fg = {\n" + chapter, "book.toml:2:14",
         "not valid TOML in this inline table: expected key or closing '}', found the end of the line"},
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
        // A fresh directory for each case, so that no file of an earlier one can hide a missing
        // file.
        TempDir dir;
        dir.write("book.toml", c.manifest);
        // Written for every case, so that a manifest naming one.txt does not gain a second problem
        // about a file that cannot be read.
        dir.write("one.txt", "Text.\n");
        Problems problems;
        // The sources returned are of no interest here; what counts is what was added to problems.
        load_sources(dir.path(), problems);
        std::string expected = c.message;
        // Replaces the first "@" only, and adds the slash itself: "@book.toml:2:8" becomes the
        // directory, "/" and "book.toml:2:8". Messages without the sign are compared as they
        // stand.
        if (const auto at = expected.find('@'); at != std::string::npos)
            expected.replace(at, 1, dir.path().string() + "/");
        // Must be an ASSERT, as the next lines index the first problem. It also ends the whole
        // test, so the cases after a failing one are not run.
        ASSERT_EQ(problems.list().size(), 1u) << c.what;
        // Path and position are one string, so the position in c.place goes through dir.file along
        // with the file name.
        EXPECT_EQ(problems.list()[0].place, dir.file(c.place)) << c.what;
        EXPECT_EQ(problems.list()[0].message, expected) << c.what;
    }
}

// A bound book and a bare reader, as rebind, check, unpack and export see them.
TEST(Messages, BooksThatAreNotWhatTheCommandWants)
{
    // Shared by all the cases below, which only read these files; the one name they may write to
    // is "new", and it must stay unused.
    TempDir dir;
    dir.write("src/book.toml", "[[chapter]]\nfile = \"one.txt\"\n");
    dir.write("src/one.txt", "Text.\n");
    dir.write("short.txt", "A few words.\n");
    // Expects the same message as the short text, so the missing "MZ" decides and not the length
    // of the file.
    dir.write("long.txt", std::string(4000, 'w') + "\n");
    // The two signature bytes with nothing after them: enough to get past the "MZ" check, too
    // little for a header, hence the message of its own.
    dir.write("mz.exe", "MZ");
    std::ostringstream err;
    // On Linux /proc/self/exe is the running program, so the book is bound to a Linux executable,
    // which the first rebind case relies on.
    ASSERT_EQ(run_build(dir.file("src"), dir.file("book"), "/proc/self/exe", err), 0) << err.str();
    ASSERT_EQ(run_build(dir.file("src"), dir.file("reader-image"), "/proc/self/exe", err), 0);
    // The path is set by the build. It serves both as the file under test and as the reader
    // argument of run_rebind.
    const std::string bare = OCTAVO_READER_PATH;
    const std::string not_dos = "not a DOS program: it has no DOS program header (\"MZ\"); if a book lies in it all "
                                "the same, give its place with --offset N";
    struct Case {
        const char* what;
        // Returns the command's exit code and takes only the error stream. The std::function lets
        // lambdas that call different commands sit in one array.
        std::function<int(std::ostream&)> run;
        // Without the "octavo-pack: " in front and the line end, which the loop adds.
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
        {"rebind a short text",
         [&](auto& e) { return run_rebind(dir.file("short.txt"), dir.file("new"), std::nullopt, bare, false, e); },
         dir.file("short.txt") + ": " + not_dos},
        {"rebind a text as long as a program",
         [&](auto& e) { return run_rebind(dir.file("long.txt"), dir.file("new"), std::nullopt, bare, false, e); },
         dir.file("long.txt") + ": " + not_dos},
        {"rebind a DOS header cut short",
         [&](auto& e) { return run_rebind(dir.file("mz.exe"), dir.file("new"), std::nullopt, bare, false, e); },
         dir.file("mz.exe") + ": not a DOS program: its DOS program header is cut short; if a book lies in it all "
                              "the same, give its place with --offset N"},
        {"check a bare reader",
         [&](auto& e) {
             // run_check also wants a stream for its report; it is dropped here, as the case
             // compares errors only.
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
        // Compares the whole stream, so a second message or a stray line fails as well.
        EXPECT_EQ(e.str(), "octavo-pack: " + c.message + "\n") << c.what;
        // As the directory is shared, a "new" left by one case would make the later ones fail too.
        EXPECT_FALSE(std::filesystem::exists(dir.file("new"))) << c.what;
    }
}

// `name` as a text of book.toml: the controls that a text in quotes cannot hold escaped.
std::string toml_text(const std::string& name)
{
    // Quotes and backslashes go through unescaped, so a name passed in must hold neither.
    std::string text = "\"";
    for (const char ch : name) {
        // Room for a backslash, the u, four digits and the closing zero: 7 of the 8 bytes.
        char escape[8];
        // The cast keeps a byte from 0x80 up from being sign-extended into more than four digits
        // where char is signed.
        std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned char>(ch));
        text += static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F ? escape : std::string(1, ch);
    }
    return text + "\"";
}

// Bytes a terminal takes as commands: C0 (but the line ends), DEL, C1 in UTF-8 or alone.
bool holds_raw_controls(const std::string& text)
{
    // The loop has no step of its own: it relies on utf8_decode to move pos forward, past a byte
    // it cannot decode too.
    for (size_t pos = 0; pos < text.size();) {
        // Read before the decoding moves pos.
        const auto byte = static_cast<unsigned char>(text[pos]);
        // Decoding first avoids false alarms: ß is C3 9F, and its second byte alone would look
        // like a C1 control. A byte that does not decode is judged by its own value, so a lone
        // 0x9B is caught just as C2 9B is.
        const char32_t c = octavo::utf8_decode(text, pos).value_or(byte);
        if ((c < 0x20 && c != '\n') || (c >= 0x7F && c < 0xA0))
            return true;
    }
    return false;
}

// Names from the manifest and from the command line alike, whoever wrote them.
TEST(Messages, NamesShowTheirControlCharactersAndCommandNoTerminal)
{
    // The literals with \x9B are split because a hex escape takes in all the hex digits that
    // follow, here the 3 and 1 of "31m".
    const struct {
        const char* what;
        // A control that decodes is shown as <U+001B>, a byte outside UTF-8 as <0x9B>; other
        // characters stay as they are.
        std::string name, shown;
        bool in_manifest = true; // not UTF-8, which book.toml must be
    } cases[] = {
        {"plain", "plain.txt", "plain.txt"},
        {"UTF-8", "Gr\u00F6\u00DFe-\u65E5\u672C.txt", "Gr\u00F6\u00DFe-\u65E5\u672C.txt"},
        {"colour and window title", "x\x1B[31mRED\x1B]0;TITLE\x07.txt", "x<U+001B>[31mRED<U+001B>]0;TITLE<U+0007>.txt"},
        {"a forged message line", "two\noctavo-pack: fine.txt", "two<U+000A>octavo-pack: fine.txt"},
        {"delete", "del\x7F.txt", "del<U+007F>.txt"},
        {"C1 control", "csi\xC2\x9B" "31m.txt", "csi<U+009B>31m.txt"},
        {"C1 byte outside UTF-8", "csi\x9B" "31m.txt", "csi<0x9B>31m.txt", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string at = dir.path().string() + "/";
        std::ostringstream out, err;
        // No such file is created, so the command must fail and name it. The error goes to err and
        // the summary to out, and both have to show the name in its harmless form.
        EXPECT_EQ(run_check(at + c.name, out, err), 1);
        EXPECT_EQ(err.str(), "octavo-pack: " + at + c.shown + ": cannot read the book: No such file or directory\n");
        EXPECT_EQ(out.str(), at + c.shown + ": 1 problem, 0 warnings\n");
        // A line feed passes this scan, so the forged line is caught by the exact comparisons
        // above.
        EXPECT_FALSE(holds_raw_controls(err.str() + out.str()));
        if (!c.in_manifest)
            continue;
        dir.write("book.toml", "[[chapter]]\ntitle = \"One\"\nfile = " + toml_text(c.name) + "\n");
        std::ostringstream build_err;
        EXPECT_EQ(run_build(dir.path().string(), at + "book", "/proc/self/exe", build_err), 1);
        EXPECT_EQ(build_err.str(), "octavo-pack: " + at + c.shown + ": cannot read the chapter file: No such file or "
                                   "directory (named at " + at + "book.toml:3:8)\n");
        EXPECT_FALSE(holds_raw_controls(build_err.str()));
    }
}

} // namespace
