// The plain-text form: a line's markup taken out, and a chapter and a book as text for a
// person, byte for byte.
#include <gtest/gtest.h>

#include "format/plain_text.h"

using namespace octavo;

TEST(PlainLine, TakesTheMarkupOut)
{
    struct Case {
        std::string line, printed;
    };
    const Case cases[] = {
        {"plain text", "plain text"},
        {"a |word| and an `emphasised` one", "a word and an emphasised one"},
        {"``||", ""},
        {"a ~| bar", "a | bar"},
        // The first pair loses its tilde; the rest of the line stays as it is.
        {"x ~|y| `z` ~| w", "x |y| `z` ~| w"},
        {"~|", "|"},
        {"~ alone | bar", "~ alone  bar"},
        {"|~|", "||"},
        {"", ""},
        // Nothing is cut: a line of 81 characters keeps them all.
        {std::string(81, 'x'), std::string(81, 'x')},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plain_line(c.line), c.printed) << c.line;
}

// Every kind of markup, PC characters beyond ASCII and the glyphs of control bytes.
TEST(PlainText, AChapterWithEveryKindOfMarkup)
{
    const PlainChapter chapter{"Caf\x82 |notes|", {
        "Plain, then `emphasis` and a |hypertext| word.",
        "Two `em` `runs` and `one left open",
        "A lone | bar and a far |bar that is more than thirty characters from| its mate.",
        "Literal ~| line: |kept| and `kept` and ~| too.",
        "\tTab? no: tabs were expanded when the book was made",
        std::string("Box \xDA\xC4\xBF, smile \x01, block \xDB, nul ") + '\0' + " end",
        "",
        "  indented   ",
    }};
    const std::string expected = "Caf\u00E9 |notes|\n"
                                 "============\n"
                                 "\n"
                                 "Plain, then emphasis and a hypertext word.\n"
                                 "Two em runs and one left open\n"
                                 "A lone  bar and a far bar that is more than thirty characters from its mate.\n"
                                 "Literal | line: |kept| and `kept` and ~| too.\n"
                                 "\u25CBTab? no: tabs were expanded when the book was made\n"
                                 "Box \u250C\u2500\u2510, smile \u263A, block \u2588, nul   end\n"
                                 "\n"
                                 "  indented   \n"
                                 "\n";
    EXPECT_EQ(plain_chapter(chapter), expected);
}

TEST(PlainText, AProgramChapterIsItsTitleAndItsCommandLine)
{
    EXPECT_EQ(plain_chapter({"Notes", {"#!NOTES FILE.TXT", "never shown"}}),
              "Notes\n=====\n\nThis chapter runs a program: NOTES FILE.TXT\n\n");
    EXPECT_EQ(chapter_program({"#"}), std::optional<std::string>(""));
    // What the reader runs: the first 70 characters of the command line.
    EXPECT_EQ(chapter_program({"# " + std::string(70, 'a') + "bcd"}), std::optional<std::string>(std::string(70, 'a')));
    EXPECT_EQ(chapter_program({" #x"}), std::nullopt);
    EXPECT_EQ(chapter_program({}), std::nullopt);
}

TEST(PlainText, TheBookTitleChaptersAndDefinitions)
{
    BookHeader header;
    header.title_lines = {"  A Book", "", ""};
    PlainBook book;
    book.title_lines = book_title_lines(header, 2, "One");
    book.chapters = {{"One", {"a |lamp|"}}, {"Two", {}}};
    book.definitions = {{"Lamp", {"A light.", " #!NOTES,LAMP.TXT"}}};
    EXPECT_EQ(plain_book(book), "  A Book\n\n"
                                "One\n===\n\na lamp\n\n"
                                "Two\n===\n\n\n"
                                "Definitions\n===========\n\n"
                                "Lamp\n----\n\nA light.\n #!NOTES,LAMP.TXT\n\n");
    // A book of one chapter, or one without title lines, is titled by its first chapter.
    EXPECT_EQ(book_title_lines(header, 1, "One"), std::vector<std::string>{"One"});
    EXPECT_EQ(book_title_lines(BookHeader{}, 3, "First"), std::vector<std::string>{"First"});
    EXPECT_EQ(plain_definitions({}), "");
}
