// Markup that the reader shows otherwise than an author may mean: each warning with its
// exact message and place, and --strict turning them into problems.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "pack/commands.h"
#include "pack/source_checks.h"
#include "pack/sources.h"
#include "support/temp_dir.h"

using namespace octavo::pack;
using octavo::testing::TempDir;

namespace {

const std::string lone_bar = "a lone bar makes no link and shows as a blank; enclose a word in two bars (|word|), or "
                             "put \"~|\" in the line to show bars as they stand";
const std::string second_pair = "only the first two bars of a line make a link: this second |word| is shown with "
                                "its bars; give it a line of its own";
const std::string open_emphasis = "this back-quote switches emphasis on to the end of the line; close it with "
                                  "another back-quote";
const std::string swallowed = "\"~|\" makes the whole line literal: the \"~\" is not shown, and the word after it "
                              "keeps its bars and makes no link; write \"~ |word|\" to keep the link";
const std::string literal_cut = "the screen reads a line's first 80 characters, which do not hold this \"~|\" "
                                "whole: the screen (and a web or EPUB export) shows the line marked up, while "
                                "printing, a text export and --text show it as it stands; put the \"~|\" before "
                                "column 80, or leave it out";
// A program chapter's lines past its command line.
std::string never_shown(const std::string& command, const std::string& other_lines)
{
    return "the chapter runs the program \"" + command + "\" (its first line starts with \"#\"): its other " +
           other_lines + " never shown; begin the first line otherwise to show the text";
}
const std::string cut_off = "the screen shows the first 80 characters of a line, markup included: this one and any "
                            "after it are cut off (the bars of a link show as blanks and take their columns)";

struct WarningCase {
    const char* what;
    std::string line;
    std::vector<std::pair<std::string, std::string>> warnings; // line:column, message
};

TEST(MarkupWarnings, EachNamesItsPlaceAndHowToWriteItOtherwise)
{
    const WarningCase cases[] = {
        {"emphasis closed", "a `word` here", {}},
        {"emphasis left open", "a `word` and `more", {{"1:14", open_emphasis}}},
        {"columns count characters, a tab as one", "\t`x", {{"1:2", open_emphasis}}},
        {"a lone bar", "a | b", {{"1:3", lone_bar}}},
        {"a link", "see |modem| here", {}},
        {"bars 31 apart: a word of 30", "|" + std::string(30, 'x') + "|", {}},
        {"bars 32 apart",
         "|" + std::string(31, 'x') + "|",
         {{"1:1", "the bars are 31 characters apart (a word has at most 30): no link is made, and this bar "
                  "shows as a blank"}}},
        {"a second pair", "|one| and |two|", {{"1:11", second_pair}}},
        {"a third bar alone is shown as a bar", "|one| a | b", {}},
        {"a tilde before a link", "about ~|modem| here", {{"1:7", swallowed}}},
        {"a tilde before a word of 30", "~|" + std::string(30, 'x') + "|", {{"1:1", swallowed}}},
        {"a tilde before bars too far apart for a link", "~|" + std::string(31, 'x') + "|", {}},
        {"a literal line meant so", "  `fast`     ~| a back-quote", {}},
        {"a literal table line", "a~~|b      | a tilde", {}},
        {"80 characters", std::string(80, 'w'), {}},
        {"81 characters with a link", "see |modem| " + std::string(69, 'w'), {{"1:81", cut_off}}},
        {"81 with back-quotes: the last is cut although 79 show", "`" + std::string(78, 'w') + "`x",
         {{"1:81", cut_off}}},
        {"a program chapter's command line", "# ls | more `x", {}},
        {"a command line of 70 characters", "# " + std::string(70, 'c'), {}},
        {"a command line the reader cuts", "# " + std::string(71, 'c'),
         {{"1:73", "the command line is 71 characters long: the reader runs its first 70 and no more"}}},
        {"a command line and blank lines", "# ls\n\n   \n", {}},
        {"a heading marked \"#\": its text is never shown, nor judged",
         "# Introduction\n\nSee the |Pin| and `more.\na | b",
         {{"1", never_shown("Introduction", "2 lines are")}}},
        {"a bare \"#\" and one line", "#\nshown never", {{"1", never_shown("", "line is")}}},
        {"a command line cut, and a line after it", "# " + std::string(71, 'c') + "\ntext",
         {{"1:73", "the command line is 71 characters long: the reader runs its first 70 and no more"},
          {"1", never_shown(std::string(70, 'c'), "line is")}}},
        {"markup past column 80 does not count", std::string(80, 'w') + "`", {{"1:81", cut_off}}},
        {"a \"~|\" ending in column 80 makes the line literal", std::string(78, 'w') + "~|x", {{"1:81", cut_off}}},
        {"a \"~|\" cut by the screen's edge", "see |modem| `em` " + std::string(62, 'w') + "~|",
         {{"1:80", literal_cut}, {"1:81", cut_off}}},
    };
    for (const auto& c : cases) {
        TempDir dir;
        // The links' words are defined: an undefined word would be warned of too.
        dir.write("book.toml", "[[chapter]]\nfile = \"one.txt\"\n[definitions]\nfile = \"defs.txt\"\n");
        dir.write("defs.txt", "== modem\n== one\n== " + std::string(30, 'x') + "\n");
        dir.write("one.txt", c.line + "\n");
        Problems problems;
        check_sources(load_sources(dir.path(), problems), problems);
        EXPECT_TRUE(problems.empty()) << c.what;
        std::vector<std::pair<std::string, std::string>> got;
        for (const auto& w : problems.warnings())
            got.emplace_back(w.place.substr(dir.file("one.txt:").size()), w.message);
        EXPECT_EQ(got, c.warnings) << c.what;
    }
}

// Its markup is judged once it fits: what the screen would make of its first 80 characters
// is not what the shortened line will show.
TEST(MarkupWarnings, ALineRefusedAsTooLongHasItsRefusalAlone)
{
    const std::string refused_lines[] = {
        "`" + std::string(80, 'a') + "`",
        [] {
            std::string line;
            for (int i = 0; i < 40; ++i)
                line += "`a`";
            return line;
        }(),
        "see |modem| and |one| " + std::string(60, 'w'),
        std::string(80, 'w') + "~| literal",
    };
    for (const auto& line : refused_lines) {
        SCOPED_TRACE(line);
        TempDir dir;
        dir.write("book.toml", "[[chapter]]\nfile = \"one.txt\"\n[definitions]\nfile = \"defs.txt\"\n");
        dir.write("defs.txt", "== modem\n== one\n");
        dir.write("one.txt", line + "\n");
        Problems problems;
        check_sources(load_sources(dir.path(), problems), problems);
        for (const auto& w : problems.warnings())
            ADD_FAILURE() << w.place << ": " << w.message;
        ASSERT_EQ(problems.list().size(), 1u);
        EXPECT_EQ(problems.list()[0].place, dir.file("one.txt:1"));
        EXPECT_EQ(problems.list()[0].message,
                  "the line is " + std::to_string(line.size()) + " characters long (at most 81)");
    }
}

void write_warned_book(const TempDir& dir)
{
    dir.write("src/book.toml", "[[chapter]]\nfile = \"one.txt\"\n");
    dir.write("src/one.txt", "fine\nan `open emphasis\n");
}

TEST(MarkupWarnings, BuildWarnsAndStrictRefuses)
{
    TempDir dir;
    write_warned_book(dir);
    const std::string warning = dir.file("src/one.txt") + ":2:4: " + open_emphasis + "\n";
    std::ostringstream err;
    EXPECT_EQ(run_build(dir.file("src"), dir.file("book"), "/proc/self/exe", err), 0);
    EXPECT_EQ(err.str(), "octavo-pack: warning: " + warning);
    EXPECT_TRUE(std::filesystem::exists(dir.file("book")));

    std::ostringstream strict_err;
    EXPECT_EQ(run_build(dir.file("src"), dir.file("strict-book"), "/proc/self/exe", strict_err, {.strict = true}), 1);
    EXPECT_EQ(strict_err.str(), "octavo-pack: " + warning);
    EXPECT_FALSE(std::filesystem::exists(dir.file("strict-book")));
}

TEST(MarkupWarnings, CheckNeverSaysNoProblemsWhileItWarns)
{
    TempDir dir;
    write_warned_book(dir);
    std::ostringstream out, err;
    EXPECT_EQ(run_check(dir.file("src"), out, err), 0);
    EXPECT_EQ(out.str(), dir.file("src") + ": 0 problems, 1 warning\n");
    EXPECT_EQ(err.str(), "octavo-pack: warning: " + dir.file("src/one.txt") + ":2:4: " + open_emphasis + "\n");
    std::ostringstream strict_out, strict_err;
    EXPECT_EQ(run_check(dir.file("src"), strict_out, strict_err, {.strict = true}), 1);
    EXPECT_EQ(strict_out.str(), dir.file("src") + ": 1 problem (1 warning counted as a problem under --strict)\n");
    // With a problem of its own and two warnings.
    dir.write("src/one.txt", std::string(82, 'x') + "\nan `open emphasis\nanother `one\n");
    std::ostringstream mixed_out, mixed_err;
    EXPECT_EQ(run_check(dir.file("src"), mixed_out, mixed_err, {.strict = true}), 1);
    EXPECT_EQ(mixed_out.str(), dir.file("src") + ": 3 problems (2 warnings counted as problems under --strict)\n");
    write_warned_book(dir);

    // The bound book warns the same, at its chapter, line and column.
    ASSERT_EQ(run_build(dir.file("src"), dir.file("book"), "/proc/self/exe", err), 0);
    std::ostringstream book_out, book_err;
    EXPECT_EQ(run_check(dir.file("book"), book_out, book_err), 0);
    EXPECT_EQ(book_out.str(), dir.file("book") + ": 0 problems, 1 warning\n");
    EXPECT_EQ(book_err.str(), "octavo-pack: warning: " + dir.file("book") + ": chapter 1 (), line 2, column 4: " +
                                  open_emphasis + "\n");
}

// A bound book's check gives every warning that its sources' check gives, each at its
// chapter or definition and line.
TEST(MarkupWarnings, ABoundBookWarnsAsItsSourcesDo)
{
    TempDir dir;
    dir.write("src/book.toml",
              "[[chapter]]\ntitle = \"One\"\nfile = \"one.txt\"\n[[chapter]]\ntitle = \"Two\"\nfile = "
              "\"two.txt\"\n[[chapter]]\ntitle = \"Three\"\nfile = \"three.txt\"\n[definitions]\nfile = "
              "\"defs.txt\"\n");
    // The word " hail" stays as written: its heading is warned of, and the link to it opens it.
    dir.write("src/one.txt", "see |modem|\nan `open |nodef|\nsee | hail|\n");
    dir.write("src/two.txt", "# Wiring\n\nsee |pin|, `open\n");
    // After the program chapter: each chapter's warnings are told in the order of the chapters.
    dir.write("src/three.txt", "a | b\n");
    dir.write("src/defs.txt", "== modem\nfits\n" + std::string(78, 'w') + "\n==  hail\nice\n");
    std::ostringstream err;
    ASSERT_EQ(run_build(dir.file("src"), dir.file("book"), "/proc/self/exe", err), 0);
    const auto without = [](std::string warnings, const std::string& from) {
        for (size_t at; (at = warnings.find(from)) != std::string::npos;)
            warnings.erase(at, from.size());
        return warnings;
    };
    const auto warnings_of = [&](const std::string& path, const std::string& from) {
        std::ostringstream out, err;
        EXPECT_EQ(run_check(path, out, err), 0) << path;
        return without(err.str(), from);
    };
    const std::string wide = "a line of 78 characters runs over its window's right frame (77 fit inside)";
    const std::string hidden = never_shown("Wiring", "line is");
    const std::string blank_first = "the word \" hail\" starts with a blank, which a link reaches only as \"| hail|\"; "
                                    "for |hail|, write its heading \"== hail\" (one blank after \"==\")";
    const std::string source_warnings = "octavo-pack: warning: one.txt:2:4: " + open_emphasis + "\n"
                                        "octavo-pack: warning: two.txt:1: " + hidden + "\n"
                                        "octavo-pack: warning: three.txt:1:3: " + lone_bar + "\n"
                                        "octavo-pack: warning: defs.txt:3: " + wide + "\n"
                                        "octavo-pack: warning: defs.txt:4: " + blank_first + "\n"
                                        "octavo-pack: warning: one.txt:2: |nodef| has no definition\n";
    EXPECT_EQ(without(err.str(), dir.file("src/")), source_warnings);
    EXPECT_EQ(warnings_of(dir.file("src"), dir.file("src/")), source_warnings);
    EXPECT_EQ(warnings_of(dir.file("book"), dir.file("book: ")),
              "octavo-pack: warning: chapter 1 (One), line 2, column 4: " + open_emphasis + "\n"
              "octavo-pack: warning: chapter 2 (Two), line 1: " + hidden + "\n"
              "octavo-pack: warning: chapter 3 (Three), line 1, column 3: " + lone_bar + "\n"
              "octavo-pack: warning: definition 1 (modem), line 2: " + wide + "\n"
              "octavo-pack: warning: definition 2 ( hail): " + blank_first + "\n"
              "octavo-pack: warning: chapter 1 (One), line 2: |nodef| has no definition\n");
}

// Only a chapter runs its first line: a definitions file's, however long, is no command line.
// The reader runs a command only up to its first line end: the PC's line-feed glyph in a
// chapter's, a definition's or the start-up program's command hides the rest from the run.
TEST(MarkupWarnings, ACommandWithALineEndIsWarnedOfWhereverItStands)
{
    TempDir dir;
    dir.write("src/book.toml",
              "[book]\nstartup_program = \"echo hi\u25D9rm x\"\n[[chapter]]\ntitle = \"One\"\nfile = \"one.txt\"\n"
              "[[chapter]]\ntitle = \"Two\"\nfile = \"two.txt\"\n[definitions]\nfile = \"defs.txt\"\n");
    dir.write("src/one.txt", "# make\u266Amake install\n");
    dir.write("src/two.txt", "see |pin|\n");
    dir.write("src/defs.txt", "== pin\n # wiring \u25D9 again\n");
    const auto cut = [](const std::string& glyph, int code, const std::string& runs) {
        return "the command holds " + glyph + " (code " + std::to_string(code) + "), a line end: the reader runs only \"" +
               runs + "\" before it";
    };
    std::ostringstream out, err;
    EXPECT_EQ(run_check(dir.file("src"), out, err), 0);
    const std::string warnings = err.str();
    EXPECT_NE(warnings.find("one.txt:1:7: " + cut("\u266A", 13, "make") + "\n"), std::string::npos) << warnings;
    EXPECT_NE(warnings.find("defs.txt:2: " + cut("\u25D9", 10, "wiring ") + "\n"), std::string::npos) << warnings;
    EXPECT_NE(warnings.find("startup_program: " + cut("\u25D9", 10, "echo hi") + "\n"), std::string::npos)
        << warnings;
}

TEST(MarkupWarnings, ADefinitionsFileHasNoCommandLine)
{
    TempDir dir;
    dir.write("book.toml", "[[chapter]]\nfile = \"one.txt\"\n[definitions]\nfile = \"defs.txt\"\n");
    dir.write("one.txt", "see |modem|\n");
    dir.write("defs.txt", "# " + std::string(71, 'c') + "\n== modem\nA box.\n");
    std::ostringstream out, err;
    EXPECT_EQ(run_check(dir.path(), out, err), 1);
    EXPECT_EQ(err.str(), "octavo-pack: " + dir.file("defs.txt") +
                             ":1: text before the first heading (a definition starts with \"== word\")\n");
}

// Where "hail" has a heading of its own, "==  hail" may be meant: it is warned of without the
// advice to write it "== hail", which would define the word twice.
TEST(MarkupWarnings, ABlankFirstWordBesideItsUnblankedOneGetsNoAdvice)
{
    TempDir dir;
    dir.write("book.toml", "[[chapter]]\nfile = \"one.txt\"\n[definitions]\nfile = \"defs.txt\"\n");
    dir.write("one.txt", "|hail| and\n| hail| too\n");
    dir.write("defs.txt", "== hail\nA.\n==  hail\nB.\n");
    std::ostringstream out, err;
    EXPECT_EQ(run_check(dir.path(), out, err), 0);
    EXPECT_EQ(err.str(), "octavo-pack: warning: " + dir.file("defs.txt") +
                             ":3: the word \" hail\" starts with a blank, which a link reaches only as \"| hail|\"\n");
}

} // namespace
