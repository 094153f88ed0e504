// The book as text for pipes and files (--text, --list, or standard output that is not a
// terminal), and the conventions of the command line: each run through the main line of
// the bare reader, headless, with no platform ever made.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <sys/stat.h>

#include "support/main_line_fixture.h"
#include "support/reader_fixture.h"

using namespace octavo;
using namespace octavo::testing;
namespace fs = std::filesystem;

namespace {

pack::BookSource marked_book()
{
    pack::BookSource book;
    book.header.title_lines = {"The Marked Book", "", ""};
    book.header.startup_program = "touch startup-ran";
    book.chapters.push_back(chapter("Marks", {
        "Plain, `emphasis`, a |lamp| word, \xDA\xC4\xBF box.",
        "Literal ~| line: |kept| and `kept`.",
        "A lone | bar.",
    }));
    book.chapters.push_back(chapter("Runs", {"#!touch chapter-ran"}));
    book.chapters.push_back(chapter("Caf\x82", {"end"}));
    for (auto& c : book.chapters)
        c.record.positions_enabled = 1;
    pack::DefinitionsSource defs;
    pack::DefinitionSource lamp;
    lamp.word = "Lamp";
    lamp.lines = {"A light.", " #!touch definition-ran"};
    defs.entries.push_back(lamp);
    book.definitions = defs;
    return book;
}

const std::string marks_chapter = "Marks\n=====\n\n"
                                  "Plain, emphasis, a lamp word, \u250C\u2500\u2510 box.\n"
                                  "Literal | line: |kept| and `kept`.\n"
                                  "A lone  bar.\n\n";
const std::string runs_chapter = "Runs\n====\n\nThis chapter runs a program: touch chapter-ran\n\n";
const std::string cafe_chapter = "Caf\u00E9\n====\n\nend\n\n";
const std::string whole_book = "The Marked Book\n\n" + marks_chapter + runs_chapter + cafe_chapter +
                               "Definitions\n===========\n\nLamp\n----\n\nA light.\n #!touch definition-ran\n\n";
const std::string usage = "Usage: licences [--text | --list] FILE [CHAPTER]";

struct Outcome {
    int code = -1;
    std::string out, err;
    bool platform_made = false;
};

Outcome run_reader(std::vector<std::string> arguments, bool output_is_terminal)
{
    Outcome o;
    std::vector<char*> argv;
    for (auto& a : arguments)
        argv.push_back(a.data());
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    const PlatformFactory factory = [&o](const std::string&) {
        o.platform_made = true;
        return std::make_unique<ScriptedPlatform>();
    };
    o.code = run_main_line(factory, static_cast<int>(argv.size()), argv.data(), {output_is_terminal, out, err});
    o.out = stream_text(out);
    o.err = stream_text(err);
    std::fclose(out);
    std::fclose(err);
    return o;
}

} // namespace

TEST(BookText, PipesAndFilesGetTheTextAndNothingElseHappens)
{
    struct Case {
        const char* name;
        std::vector<std::string> arguments;   // after the program; "BOOK" stands for the book file
        bool output_is_terminal;
        int code;
        std::string out, err;
    };
    const Case cases[] = {
        {"--text", {"--text", "BOOK"}, true, 0, whole_book, ""},
        {"--text after FILE", {"BOOK", "--text"}, true, 0, whole_book, ""},
        {"--text CHAPTER", {"--text", "BOOK", "1"}, true, 0, marks_chapter, ""},
        {"--text CHAPTER in hexadecimal", {"BOOK", "$3", "--text"}, true, 0, cafe_chapter, ""},
        {"a program chapter is its command line", {"--text", "BOOK", "2"}, true, 0, runs_chapter, ""},
        {"output to a pipe", {"BOOK"}, false, 0, whole_book, ""},
        {"output to a pipe, CHAPTER", {"BOOK", "3"}, false, 0, cafe_chapter, ""},
        {"--list", {"--list", "BOOK"}, true, 0, "  1  Marks\n  2  Runs\n  3  Caf\u00E9\n", ""},
        {"--list to a pipe", {"BOOK", "--list"}, false, 0, "  1  Marks\n  2  Runs\n  3  Caf\u00E9\n", ""},
        {"a chapter the book does not have", {"--text", "BOOK", "4"}, true, 2, "",
         "licences: 4: no such chapter (the book has chapters 1 to 3)\n"},
        {"an unknown option", {"BOOK", "--frob"}, true, 2, "", "licences: unknown option --frob; " + usage + "\n"},
        {"an unknown option with --text", {"--text", "--colour=no", "BOOK"}, false, 2, "",
         "licences: unknown option --colour=no; " + usage + "\n"},
        {"--help names the program", {"--help"}, true, 0, usage + "\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CurrentTempDir dir;
        write_file(dir.file("licences2.exe"), dos_book(marked_book(), 25748));
        std::vector<std::string> arguments = {"/opt/books/licences"};
        for (const std::string& a : c.arguments)
            arguments.push_back(a == "BOOK" ? dir.file("licences2.exe") : a);
        const Outcome o = run_reader(arguments, c.output_is_terminal);
        EXPECT_EQ(o.code, c.code);
        if (std::string(c.name).starts_with("--help"))
            EXPECT_EQ(o.out.substr(0, c.out.size()), c.out);
        else
            EXPECT_EQ(o.out, c.out);
        EXPECT_EQ(o.err, c.err);
        EXPECT_FALSE(o.platform_made);
        // No program ran and no positions file was read or written.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator{}), 1);
    }
}

// The program's name, an option and a chapter come from outside: what commands a terminal
// in them is shown as its code point, in the reader's lines as in octavo-pack's.
TEST(BookText, NamesInMessagesShowTheirControlCharacters)
{
    struct Case {
        const char* name;
        std::string program;
        std::vector<std::string> arguments;
        std::string err;
    };
    const std::string esc_name = "lic\x1B]0;T\x07" "ences";
    const Case cases[] = {
        {"a program name", "/opt/books/" + esc_name, {"--text", "BOOK", "4"},
         "lic<U+001B>]0;T<U+0007>ences: 4: no such chapter (the book has chapters 1 to 3)\n"},
        {"a chapter", "licences", {"--text", "BOOK", "4\x1B[2J\n"},
         "licences: 4<U+001B>[2J<U+000A>: no such chapter (the book has chapters 1 to 3)\n"},
        {"an option", "licences", {"BOOK", "--fr\x9Bob"},
         "licences: unknown option --fr<0x9B>ob; " + usage + "\n"},
        {"UTF-8 stays", "/opt/b\u00FCcher", {"--text", "BOOK", "4"},
         "b\u00FCcher: 4: no such chapter (the book has chapters 1 to 3)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CurrentTempDir dir;
        write_file(dir.file("licences2.exe"), dos_book(marked_book(), 25748));
        std::vector<std::string> arguments = {c.program};
        for (const std::string& a : c.arguments)
            arguments.push_back(a == "BOOK" ? dir.file("licences2.exe") : a);
        const Outcome o = run_reader(arguments, true);
        EXPECT_EQ(o.code, 2);
        EXPECT_EQ(o.err, c.err);
    }
}

// The text runs never touch the positions: a FIFO in the positions file's place would hold
// the reader up or end the run if they were read.
TEST(BookText, PositionsAreNeverOpened)
{
    CurrentTempDir dir;
    write_file(dir.file("MARKED.EXE"), dos_book(marked_book(), 25748));
    ASSERT_EQ(::mkfifo(dir.file("MARKED.BMK").c_str(), 0600), 0);
    const Outcome o = run_reader({"octavo", dir.file("MARKED.EXE"), "1"}, false);
    EXPECT_EQ(o.code, 0);
    EXPECT_EQ(o.out, marks_chapter);
    EXPECT_TRUE(fs::is_fifo(dir.file("MARKED.BMK")));
}

// A damaged file: one line, nothing on standard output, and the status the reader ends a
// damaged book's run with.
TEST(BookText, ADamagedBookGetsOneLine)
{
    CurrentTempDir dir;
    auto book = dos_book(marked_book(), 25748);
    book[100] ^= 0x55;
    write_file(dir.file("BAD.EXE"), book);
    for (const bool terminal : {true, false}) {
        const Outcome o = run_reader({"licences", "--text", dir.file("BAD.EXE")}, terminal);
        EXPECT_EQ(o.code, 0);
        EXPECT_EQ(o.out, "");
        EXPECT_EQ(o.err, "licences: the book file has failed the self-verification test: it may be damaged\n");
        EXPECT_FALSE(o.platform_made);
    }
}

// Only the definitions are damaged: every chapter is written, then the definitions' read
// error ends the run as it would at the H command. Of the definitions, those read before
// the damage are kept.
TEST(BookText, DamagedDefinitionsComeAfterEveryChapter)
{
    const std::string chapters = "The Marked Book\n\n" + marks_chapter + runs_chapter + cafe_chapter;
    const std::string lamp = "Definitions\n===========\n\nLamp\n----\n\nA light.\n #!touch definition-ran\n\n";
    struct Case {
        const char* name;
        std::function<void(pack::BookSource&)> damage;
        std::string out;
    };
    const Case cases[] = {
        {"the block past the end of the file",
         [](pack::BookSource& b) { b.overrides.definitions_offset = 0x7FFFFFF0; }, chapters},
        {"the index past the end of the file",
         [](pack::BookSource& b) { b.definitions->index_offset = 0x7FFFFFF0; }, chapters},
        {"the second text past the end of the file",
         [](pack::BookSource& b) {
             pack::DefinitionSource zeta;
             zeta.word = "Zeta";
             zeta.lines = {"Last."};
             zeta.coded_offset = 0x7FFFFFF0;
             b.definitions->entries.push_back(zeta);
         },
         chapters + lamp},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CurrentTempDir dir;
        auto book = marked_book();
        c.damage(book);
        write_file(dir.file("BOOK.EXE"), dos_book(book, 25748));
        const Outcome o = run_reader({"licences", "--text", dir.file("BOOK.EXE")}, false);
        EXPECT_EQ(o.code, 1);
        EXPECT_EQ(o.out, c.out);
        EXPECT_EQ(o.err, "licences: Disk read error (end of file?)\n");
        const Outcome listed = run_reader({"licences", "--list", dir.file("BOOK.EXE")}, false);
        EXPECT_EQ(listed.code, 0);
        EXPECT_EQ(listed.out, "  1  Marks\n  2  Runs\n  3  Caf\u00E9\n");
        const Outcome one = run_reader({"licences", "--text", dir.file("BOOK.EXE"), "3"}, false);
        EXPECT_EQ(one.code, 0);
        EXPECT_EQ(one.out, cafe_chapter);
    }
}

// The reader's messages name the program as it was run, a bound book too; an empty
// argument 0 names no program, and the program file's own name stands for it.
TEST(BookText, MessagesNameTheProgramAsItWasRun)
{
    CurrentTempDir dir;
    const std::string own_name = std::filesystem::read_symlink("/proc/self/exe").filename().string();
    const struct {
        std::string argument0;
        std::string named;
    } cases[] = {{"/usr/local/bin/licences", "licences"}, {"./octavo", "octavo"}, {"octavo", "octavo"}, {"", own_name}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argument0);
        const Outcome o = run_reader({c.argument0, dir.file("missing")}, true);
        EXPECT_EQ(o.code, 2);
        EXPECT_EQ(o.err, c.named + ": " + dir.file("missing") + ": No such file or directory\n");
    }
}
