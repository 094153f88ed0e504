// Reading a source directory: manifest fields, texts, definitions, fonts and every limit.
#include <gtest/gtest.h>

#include <sstream>

#include "format/markup.h"
#include "pack/commands.h"
#include "pack/definitions_file.h"
#include "pack/font_file.h"
#include "pack/source_checks.h"
#include "pack/sources.h"
#include "pack/source_text.h"
#include "support/temp_dir.h"

using namespace octavo;
using namespace octavo::pack;
using octavo::testing::TempDir;

namespace {

// The warnings of checking the sources in `dir`, each "PLACE MESSAGE" with its place from
// the directory; the sources must have no problem.
std::vector<std::string> warnings_of_sources(const TempDir& dir, const std::string& what)
{
    // One Problems takes what loading and checking find, warnings apart from problems: empty()
    // holds although there are warnings.
    Problems problems;
    check_sources(load_sources(dir.path(), problems), problems);
    EXPECT_TRUE(problems.empty()) << what;
    // dir.file("") is the directory with its slash, so cutting its length leaves places such as
    // book.toml:2:1.
    std::vector<std::string> got;
    for (const auto& w : problems.warnings())
        got.push_back(w.place.substr(dir.file("").size()) + " " + w.message);
    return got;
}

std::string lines_of(size_t n, const std::string& line)
{
    std::string s;
    for (size_t i = 0; i < n; ++i)
        s += line + "\n";
    return s;
}

TEST(TextLines, ConvertsUtf8AndKeepsEveryLine)
{
    Problems problems;
    // The byte order mark goes, CR LF ends a line as LF does, a tab at column 0 becomes eight
    // blanks, and the last line counts without a newline. The literal is split after \xBF because
    // the c that follows would be read as one more hex digit.
    const auto lines = text_lines("\xEF\xBB\xBF" "caf\xC3\xA9\r\n\n\tx\xE2\x94\x82\nlast", "t.txt", problems);
    EXPECT_TRUE(problems.empty());
    EXPECT_EQ(lines, (std::vector<std::string>{"caf\x82", "", "        x\xB3", "last"}));
    EXPECT_TRUE(text_lines("", "t.txt", problems).empty());
    // A newline ends a line and does not begin another: two newlines give "a" and one empty line.
    EXPECT_EQ(text_lines("a\n\n", "t.txt", problems), (std::vector<std::string>{"a", ""}));
}

// Tab stops follow the columns the reader shows: a chapter line's back-quotes take none, a
// literal line shows its back-quotes but not its marker's tilde; other texts show every
// character. A line literal only if counted as marked up (and marked up if counted as
// literal) has no column count that holds, and keeps every character counted.
TEST(TextLines, TabStopsCountTheColumnsTheReaderShows)
{
    // With its back-quote counted, a group is eight characters and its tab fills eight more, 16 in
    // all; four groups and the 17 characters after them make 81 stored characters. Without the
    // back-quotes each tab would be a single blank.
    const std::string four_groups = "`abcdefg\t`abcdefg\t`abcdefg\t`abcdefg\t";
    struct Case {
        std::string source;
        bool chapter;
        std::string stored;
        size_t shown_column;   // of the line's last character, from 0
    };
    // In "`Tea`\t3" a chapter shows three letters, so the tab takes five blanks to column 8; in
    // another text the back-quotes count, five characters are shown and three blanks do. In
    // "~|a\tb" the bar and the letter count but not the tilde, so the tab takes six.
    for (const auto& c : {Case{"Name\tPrice", true, "Name    Price", 12},
                          Case{"`Tea`\t3", true, "`Tea`     3", 8},
                          Case{"a`b`c\t`d`\te", true, "a`b`c     `d`       e", 16},
                          Case{"~|a\tb", true, "~|a      b", 8},
                          Case{"x ~|`y`\tz", true, "x ~|`y`  z", 8},
                          Case{"`Tea`\t3", false, "`Tea`   3", 8},
                          Case{"\xE2\x97\x8B\tx", true, "\x09       x", 8}, // byte 9 is a glyph, not a tab
                          Case{four_groups + "abcdefghijklmno~|", true,
                               "`abcdefg        `abcdefg        `abcdefg        `abcdefg        abcdefghijklmno~|",
                               std::string::npos}}) {
        Problems problems;
        TextReading how;
        how.chapter_markup = c.chapter;
        const auto lines = text_lines(c.source, "t.txt", problems, how);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0], c.stored) << c.source;
        // shown_line reads its line as a chapter's, so it is asked for chapter lines alone. Its
        // result is one byte a column, and the last one's index is the column wanted: "Tea", five
        // blanks and "3" are nine bytes, hence 8.
        if (c.chapter && c.shown_column != std::string::npos) {
            EXPECT_EQ(shown_line(lines[0]).size() - 1, c.shown_column) << c.source;
        }
    }
}

// A letter written as its base and a combining accent is the PC letter when the set has it,
// with no --transliterate; an accent that composes none is reported as before. Columns
// still count the characters of the source, the accent as one.
TEST(TextLines, ComposesAccentsIntoTheLettersThePcSetHas)
{
    Problems problems;
    TextReading how;
    how.chapter_markup = true;
    // Counting each accent as a column of its own, the first A stands at 10 and its grave accent
    // at 11, the last e at 23 with accents at 24 and 25, and the back-quote at 27. The first of
    // the two acute accents composes with the e; the second has no letter left to join.
    const std::string decomposed = "Cafe\u0301 n\u0303 A\u0300 \u00E7a\u0308 C\u0327 y\u0308 e\u0301\u0301 `x";
    EXPECT_EQ(text_lines(decomposed, "t.txt", problems, how),
              std::vector<std::string>{"Caf\x82 \xA4 A? \x87\x84 \x80 \x98 \x82? `x"});
    std::vector<std::string> seen;
    for (const auto& p : problems.list())
        seen.push_back(p.place + " " + p.message.substr(0, 6));
    EXPECT_EQ(seen, (std::vector<std::string>{"t.txt:1:11 U+0300", "t.txt:1:25 U+0301"}));
    ASSERT_EQ(problems.warnings().size(), 1u); // the open emphasis, at its own column
    EXPECT_EQ(problems.warnings()[0].place, "t.txt:1:27");
}

// A sign that is the same text as a PC letter is that letter, as a composed accent is.
TEST(TextLines, SignsThatAreAPcLetterAreThatLetter)
{
    Problems problems;
    // The Kelvin sign is K and the angstrom sign is A with a ring, which Unicode defines as the
    // same text; they need no --transliterate.
    EXPECT_EQ(text_lines("3 \u212A, 2 \u212B", "t.txt", problems), std::vector<std::string>{"3 K, 2 \x8F"});
    EXPECT_TRUE(problems.empty());
}

TEST(TextLines, NamesLineAndColumnOfAnUnusableCharacter)
{
    // message is a part of the reported text, found by search, so a row gives as much of it as it
    // is about.
    struct Case {
        std::string text;
        std::string place;
        std::string message;
    };
    // Columns count characters and not bytes: the euro sign after "ab" is at 3. A lone lead byte
    // at a line's end is malformed, and a CR without its LF is no line end but a character with no
    // form. "\xA8" is split from "b", which would otherwise be read into the hex escape.
    for (const auto& c : {Case{"ok\nab\xE2\x82\xAC", "t.txt:2:3", "(U+20AC) has no form"},
                          Case{"\xCE\xA9", "t.txt:1:1", "code 234"},
                          Case{"5 \u2126", "t.txt:1:3", "character \u2126 (code 234) cannot be used: the reader "
                                                        "takes it as a line end"}, // the ohm sign is omega
                          Case{"x\ny\xC3", "t.txt:2:2", "malformed UTF-8"},
                          Case{"\x1B[0m", "t.txt:1:1", "U+001B (an escape) has no form in the PC character set: "
                                                        "once, here; it is no text: remove it"},
                          Case{"a\rb", "t.txt:1:2", "U+000D (a carriage return) has no form"},
                          Case{"a\x7F", "t.txt:1:2", "U+007F (a delete)"},
                          Case{"\x02", "t.txt:1:1", "U+0002 (a control character)"},
                          Case{"\xC2\x9B", "t.txt:1:1", "U+009B (a control character) has no form in the PC "
                                                          "character set: once, here; it is no text: remove it"},
                          Case{"a\xE2\x80\xA8" "b", "t.txt:1:2", "U+2028 (a line separator) has no form in the PC "
                                                              "character set: once, here; it is no text: remove it"},
                          // A quote in the replacement is not told between quotes of its kind.
                          Case{"\u201Cyes", "t.txt:1:1", "; write '\"', or build with --transliterate"}}) {
        Problems problems;
        text_lines(c.text, "t.txt", problems);
        ASSERT_EQ(problems.list().size(), 1u) << c.text;
        EXPECT_EQ(problems.list()[0].place, c.place);
        EXPECT_NE(problems.list()[0].message.find(c.message), std::string::npos) << problems.list()[0].message;
    }
}

// Each problem up to its first colon, after its place: "t.txt:1:5 malformed UTF-8".
std::vector<std::string> problems_in_short(const Problems& problems, const std::string& dir = "")
{
    std::vector<std::string> out;
    // A message without a colon is kept whole, since find then gives npos. Cutting at the colon
    // leaves out the advice and the details, so a test names what was found and where.
    for (const auto& p : problems.list())
        out.push_back(p.place.substr(dir.size()) + " " + p.message.substr(0, p.message.find(':')));
    return out;
}

// A line-end character or malformed bytes do not hide the line's other unusable
// characters: one run names them all. A run of malformed bytes is one problem.
TEST(TextLines, NamesEveryUnusableCharacterOfALine)
{
    const std::string end = "character \u03A9 (code 234) cannot be used";
    struct Case {
        std::string text;
        std::vector<std::string> problems;
    };
    // The wave is four bytes but one column, so it is at 18 and the two signs at 30 and 31. In the
    // last row two malformed bytes are one problem, yet each takes a column: x is at 3 and the
    // first omega at 5.
    for (const auto& c : {Case{"\u03A9 marks the end. \U0001F30A waves and \u706F\u53F0.",
                               {"t.txt:1:1 " + end, "t.txt:1:18 \"\U0001F30A\" (U+1F30A) has no form in the PC character set",
                                "t.txt:1:30 \"\u706F\" (U+706F) has no form in the PC character set",
                                "t.txt:1:31 \"\u53F0\" (U+53F0) has no form in the PC character set"}},
                          Case{"Le caf\xE9 est pr\xEAt", {"t.txt:1:7 malformed UTF-8", "t.txt:1:15 malformed UTF-8"}},
                          Case{"ok\n\xE2\x82x \u03A9 and \u03A9", {"t.txt:2:1 malformed UTF-8", "t.txt:2:5 " + end,
                                                                   "t.txt:2:11 " + end}}}) {
        Problems problems;
        const auto lines = text_lines(c.text, "t.txt", problems);
        EXPECT_EQ(problems_in_short(problems), c.problems) << c.text;
        EXPECT_EQ(lines.back(), "") << c.text; // a line with a problem is never shown
    }
}

// The definitions file and the manifest's texts are read as the chapters are, each
// character told at its own column. Where an escape writes a text otherwise than it reads,
// its characters are told at its start, with their place in the text.
TEST(Manifest, NamesEveryUnusableCharacterOfADefinitionOrTitle)
{
    TempDir dir;
    // The doubled backslash puts the escape itself into the file. In the first title the value's
    // quote is at column 9, so its omegas are at 10 and 16; the second title has an escape, so its
    // place is the quote, 5:9.
    dir.write("book.toml", "[[chapter]]\ntitle = \"\u03A9 and \u03A9 \u2708\"\nfile = \"one.txt\"\n"
                           "[[chapter]]\ntitle = \"caf\\u00E9 \u03A9\"\nfile = \"one.txt\"\n"
                           "[definitions]\nfile = \"defs.txt\"\n");
    dir.write("one.txt", "|w|\n");
    dir.write("defs.txt", "== w\n\u03A9 \U0001F30A\n");
    Problems problems;
    load_sources(dir.path(), problems);
    // The order is part of the test: characters that would end a line, from the manifest and the
    // definitions, come before those that have no form. problems_in_short cuts at the colon after
    // "title", which is why the first three show no more.
    EXPECT_EQ(problems_in_short(problems, dir.file("")),
              (std::vector<std::string>{"book.toml:2:10 title",
                                        "book.toml:2:16 title",
                                        "book.toml:5:9 title",
                                        "defs.txt:2:1 character \u03A9 (code 234) cannot be used",
                                        "book.toml:2:18 \"\u2708\" (U+2708) has no form in the PC character set",
                                        "defs.txt:2:3 \"\U0001F30A\" (U+1F30A) has no form in the PC character set"}));
    ASSERT_GE(problems.list().size(), 3u);
    const std::string end = "character \u03A9 (code 234) cannot be used: the reader takes it as a line end";
    EXPECT_EQ(problems.list()[0].message, "title: " + end);
    EXPECT_EQ(problems.list()[1].message, "title: " + end);
    // The accented e counts as one character and not as its six-character escape: c, a, f, that
    // letter and the blank come first, so the omega is the sixth.
    EXPECT_EQ(problems.list()[2].message, "title: " + end + " (character 6)");
}

TEST(Definitions, HeadingsSplitEntriesAndTrailingBlankLinesGo)
{
    Problems problems;
    // A line of blanks is as blank as an empty one: it goes at an entry's end, stays inside.
    const std::vector<std::string> lines = {"", "== modem", "A box.", "  ", "line 3", "   ", "", "==  spaced ",
                                            " #!NOTES,FILE.TXT", "== last", " "};
    const auto defs = parse_definitions(lines, "d.txt", problems);
    EXPECT_TRUE(problems.empty());
    ASSERT_EQ(defs.entries.size(), 3u);
    EXPECT_EQ(defs.entries[0].word, "modem");
    EXPECT_EQ(defs.entries[0].lines, (std::vector<std::string>{"A box.", "  ", "line 3"}));
    // One blank after "==" separates the word and goes, the second belongs to the word, and the
    // blank at the end is dropped.
    EXPECT_EQ(defs.entries[1].word, " spaced");
    // An entry with nothing but blank lines is kept, with no lines, rather than dropped.
    EXPECT_EQ(defs.entries[2].lines.size(), 0u);
    // Counted from 1: of the eleven lines the second, the eighth and the tenth are headings.
    EXPECT_EQ(defs.heading_lines, (std::vector<size_t>{2, 8, 10}));
    Problems again;
    // What definitions_lines writes must split into the same number of entries, the one with a
    // leading blank and the empty one included.
    EXPECT_EQ(parse_definitions(definitions_lines(defs.entries), "d.txt", again).entries.size(), 3u);
}

TEST(Manifest, SetsEveryFieldByNameOrNumber)
{
    TempDir dir;
    // Sets fields by both forms: names such as "right" and "light-magenta", and plain numbers. The
    // raw string passes the backslash escapes on as they stand, for the manifest's parser to read.
    dir.write("book.toml", R"(
[book]
title_lines = ["First", "Zweite \u00dcberschrift"]
title_align = "right"
title_frame_style = 9
title_placement = "full-width"
title_frame_fg = "light-magenta"
title_frame_bg = 4
shadow_fg = "dark-gray"
title_text_fg = "white"
title_text_bg = "black"
screen_fg = "green"
screen_bg = "cyan"
screen_fill_char = "\u2592"
bottom_fg = "red"
bottom_bg = "brown"
help_fg = "light-cyan"
help_bg = "magenta"
menu_column = 5
menu_row = 12
menu_frame_style = 2
menu_frame_fg = "light-green"
menu_frame_bg = "light-blue"
menu_text_fg = 1
menu_text_bg = 2
menu_bar_fg = "light-red"
menu_bar_bg = "light-grey"
menu_hotkey_fg = "yellow"
startup_program = "echo hello"
exit_program = "echo bye"

[chapter_defaults]
text_fg = "black"
print_enabled = false

[[chapter]]
title = "One"
file = "one.txt"

[[chapter]]
title = "Two"
file = "texts/two.txt"
print_enabled = true
positions_enabled = false
text_bg = "white"
emphasis_fg = 3
link_fg = 4
link_bg = 5
status_fg = 6
status_bg = 8

[definitions]
file = "defs.txt"
window_fg = "blue"
window_bg = 14
)");
    dir.write("one.txt", "a\n");
    dir.write("texts/two.txt", "b\nc\n");
    dir.write("defs.txt", "== a\nletter\n");
    Problems problems;
    const auto sources = load_sources(dir.path(), problems);
    // The message indexes list()[0], which works because gtest evaluates it on failure, when there
    // is a first problem.
    ASSERT_TRUE(problems.empty()) << problems.list()[0].place << ": " << problems.list()[0].message;
    const auto& h = sources.book.header;
    // Two lines are given and the third stays empty. The literal is split after \x9A, as b is a
    // hex digit.
    EXPECT_EQ(h.title_lines, (std::array<std::string, 3>{"First", "Zweite \x9A" "berschrift", ""}));
    // In the order of the manifest's fields, to be read against the numbers below: "right" is 2,
    // "full-width" 3, "light-magenta" 13, and the shade character code 177. "dark-gray" and
    // "light-grey" show that both spellings are taken.
    const std::vector<int> header_values = {
        h.title_align, h.title_frame_style, h.title_placement, h.title_frame_fg, h.title_frame_bg, h.shadow_fg,
        h.title_text_fg, h.title_text_bg, h.screen_fg, h.screen_bg, h.screen_fill_char, h.bottom_fg,
        h.bottom_bg, h.help_fg, h.help_bg, h.menu_column, h.menu_row, h.menu_frame_style, h.menu_frame_fg,
        h.menu_frame_bg, h.menu_text_fg, h.menu_text_bg, h.menu_bar_fg, h.menu_bar_bg, h.menu_hotkey_fg};
    EXPECT_EQ(header_values, (std::vector<int>{2, 9, 3, 13, 4, 8, 15, 0, 2, 3, 177, 4, 6, 11, 5, 5, 12, 2, 10,
                                               9, 1, 2, 12, 7, 14}));
    EXPECT_EQ(h.startup_program, "echo hello");
    EXPECT_EQ(h.exit_program, "echo bye");

    ASSERT_EQ(sources.book.chapters.size(), 2u);
    const auto& one = sources.book.chapters[0].record;
    EXPECT_EQ(one.title, "One");
    EXPECT_EQ(one.print_enabled, 0);  // from the defaults
    // Neither the defaults nor the chapter sets positions_enabled, so its 1 is the built-in value.
    EXPECT_EQ(one.positions_enabled, 1);
    EXPECT_EQ(one.text_fg, 0);
    const auto& two = sources.book.chapters[1].record;
    // The chapter's own print_enabled = true wins over the default false, while text_fg, which it
    // leaves out, is the default's black, 0.
    const std::vector<int> chapter_values = {two.print_enabled, two.positions_enabled, two.text_fg, two.text_bg,
                                             two.emphasis_fg, two.link_fg, two.link_bg, two.status_fg,
                                             two.status_bg};
    EXPECT_EQ(chapter_values, (std::vector<int>{1, 0, 0, 15, 3, 4, 5, 6, 8}));
    EXPECT_EQ(sources.book.chapters[1].lines, (std::vector<std::string>{"b", "c"}));
    ASSERT_TRUE(sources.book.definitions);
    EXPECT_EQ(sources.book.definitions->window_fg, 1);
    EXPECT_EQ(sources.book.definitions->window_bg, 14);
    EXPECT_EQ(sources.book.definitions->entries[0].word, "a");
}

// The fill character is a header byte drawn as it stands, never coded text: the character
// that ends a line in a text (its code 234) is as good a fill as any.
TEST(Manifest, FillCharacterIsAnyPcCharacterOrItsCode)
{
    // value is written into the manifest as it stands, so the quotes are part of it: a quoted
    // character is converted to its code, a bare number is the code. The ohm sign gives 234 as
    // omega does.
    for (const auto& [value, code] : {std::pair<std::string, int>{"\"\u03A9\"", 234}, {"\"\u2126\"", 234}, {"234", 234},
                                      {"\"\u2592\"", 177}, {"\"x\"", 'x'}}) {
        TempDir dir;
        dir.write("book.toml", "[book]\nscreen_fill_char = " + value + "\n[[chapter]]\nfile = \"one.txt\"\n"
                               "[[chapter]]\nfile = \"one.txt\"\n");
        dir.write("one.txt", "a\n");
        Problems problems;
        const auto sources = load_sources(dir.path(), problems);
        EXPECT_TRUE(problems.empty()) << value << ": " << problems.list()[0].message;
        EXPECT_EQ(sources.book.header.screen_fill_char, code) << value;
    }
}

struct LimitCase {
    // Becomes the test's name through the lambda at the end of the table, so it may hold letters,
    // digits and underscores but no blanks or hyphens.
    const char* name;
    std::string manifest_extra;             // added to [book]
    std::string chapter_text;               // one.txt
    std::string definitions;                // defs.txt
    std::string place;                      // the one problem's place, relative to the directory
    std::string message;                    // part of its message
};

// The parameter is one row of the table below; a row breaks one limit and is valid in the rest, so
// that a second problem would be an error.
class Limits : public ::testing::TestWithParam<LimitCase> {};

TEST_P(Limits, EachProblemIsReportedOnceWithItsPlace)
{
    const auto& c = GetParam();
    TempDir dir;
    dir.write("book.toml", "[book]\n" + c.manifest_extra + "\n[[chapter]]\ntitle = \"One\"\nfile = \"one.txt\"\n"
                           "[[chapter]]\ntitle = \"Two\"\nfile = \"one.txt\"\n"
                           "[definitions]\nfile = \"defs.txt\"\n");
    dir.write("one.txt", c.chapter_text);
    dir.write("defs.txt", c.definitions);
    Problems problems;
    const auto sources = load_sources(dir.path(), problems);
    Problems limits;
    check_sources(sources, limits);
    // A text problem shows in both chapters (they share the file): count the first.
    auto all = problems.list();
    all.insert(all.end(), limits.list().begin(), limits.list().end());
    ASSERT_GE(all.size(), 1u);
    EXPECT_EQ(all[0].place, dir.file(c.place));
    EXPECT_NE(all[0].message.find(c.message), std::string::npos) << all[0].message;
    // Both chapters name one.txt, so a problem in its text is found once for each; a problem in
    // the manifest or the definitions is found once.
    const bool per_chapter = c.place.starts_with("one.txt");
    EXPECT_EQ(all.size(), per_chapter ? 2u : 1u);
}

const std::string ok_defs = "== word\nA word.\n";
const std::string long_line(82, 'x');

// Lines of `width` different characters: most of them travel as three codes.
std::string varied_lines(size_t count, size_t width)
{
    // 81 characters from 33 on end at 113, so no tab, bar or tilde is among them and the line
    // keeps its width.
    std::string line;
    for (size_t i = 0; i < width; ++i)
        line.push_back(static_cast<char>(33 + i));
    return lines_of(count, line);
}

// Places follow the text: in "bottom_fg = 16" the value begins at column 13, while an unknown
// field is told at its name, column 1. Ten tabs are 80 columns, so "zz" ends the line at 82; in a
// definition a tab and 73 characters make 81. A line over its width is told where it stands, a
// definition too long or too large at its heading. In the coded size row 216 codes take 108 bytes,
// and 463 times 108 is 50004.
INSTANTIATE_TEST_SUITE_P(
    Sources, Limits,
    ::testing::Values(
        LimitCase{"colour", "bottom_fg = 16", "a\n", ok_defs, "book.toml:2:13", "bottom_fg: must be 0..15"},
        LimitCase{"colour_name", "bottom_fg = \"purple\"", "a\n", ok_defs, "book.toml:2:13", "unknown colour"},
        LimitCase{"frame_style", "title_frame_style = 10", "a\n", ok_defs, "book.toml:2:21", "0..9"},
        LimitCase{"frame_style_below", "title_frame_style = -1", "a\n", ok_defs, "book.toml:2:21", "0..9"},
        LimitCase{"menu_frame_style", "menu_frame_style = 5", "a\n", ok_defs, "book.toml:2:20", "0..4"},
        LimitCase{"align", "title_align = 3", "a\n", ok_defs, "book.toml:2:15", "0..2"},
        LimitCase{"placement", "title_placement = 4", "a\n", ok_defs, "book.toml:2:19", "0..3"},
        LimitCase{"title_line", "title_lines = [\"" + std::string(71, 't') + "\"]", "a\n", ok_defs,
                  "book.toml:2:16", "71 characters long (at most 70)"},
        LimitCase{"program", "exit_program = \"" + std::string(71, 'p') + "\"", "a\n", ok_defs,
                  "book.toml:2:16", "at most 70"},
        LimitCase{"fill_char_two", "screen_fill_char = \"ab\"", "a\n", ok_defs, "book.toml:2:20",
                  "must be one character or a code 0..255"},
        LimitCase{"fill_char_no_form", "screen_fill_char = \"\u20AC\"", "a\n", ok_defs, "book.toml:2:20",
                  "has no form in the PC character set"},
        LimitCase{"fill_char_code", "screen_fill_char = 256", "a\n", ok_defs, "book.toml:2:20", "0..255"},
        LimitCase{"unknown_field", "colour = 1", "a\n", ok_defs, "book.toml:2:1", "unknown field \"colour\""},
        LimitCase{"lines", "", lines_of(791, "a"), ok_defs, "one.txt:791", "791 lines (at most 790)"},
        LimitCase{"line_length", "", "ok\n" + long_line + "\n", ok_defs, "one.txt:2",
                  "the line is 82 characters long (at most 81)"},
        LimitCase{"line_length_by_tabs", "", "ok\n" + std::string(10, '\t') + "zz\n", ok_defs, "one.txt:2",
                  "the line is 82 characters long with its tabs expanded (at most 81)"},
        // 216 codes a line: 462 lines are 49896 bytes, 463 pass 50000.
        LimitCase{"coded_size", "", varied_lines(500, 81), ok_defs, "one.txt:463",
                  "the chapter's coded text is 54000 bytes (at most 50000): this line is the first that does "
                  "not fit"},
        LimitCase{"word_length", "", "a\n", "== " + std::string(31, 'w') + "\nx\n", "defs.txt:1",
                  "31 characters long (at most 30)"},
        LimitCase{"definition_lines", "", "a\n", "== w\n" + lines_of(20, "x"), "defs.txt:1", "20 lines (at most 19)"},
        LimitCase{"definition_width", "", "a\n", "== w\nok\n" + std::string(81, 'x') + "\n", "defs.txt:3",
                  "the line is 81 characters long (at most 80 in a definition)"},
        LimitCase{"definition_width_by_tabs", "", "a\n", "== v\nx\n\n== w\nok\n\t" + std::string(73, 'x') + "\n",
                  "defs.txt:6", "the line is 81 characters long with its tabs expanded (at most 80 in a definition)"},
        LimitCase{"definition_twice", "", "a\n", "== Modem\nx\n== modem\ny\n", "defs.txt:3",
                  "defined twice (first at line 1)"},
        LimitCase{"definition_coded", "", "a\n", "== w\n" + varied_lines(19, 80),
                  "defs.txt:1", "at most 2000"},
        LimitCase{"text_before_heading", "", "a\n", "stray\n== w\nx\n", "defs.txt:1", "before the first heading"}),
    [](const auto& info) { return std::string(info.param.name); });

// Each limit itself is allowed: the refused value one past it is in the table above.
TEST(Limits, ValuesAtTheLimitHaveNoProblem)
{
    struct AtLimit {
        const char* name;
        std::string manifest_extra, chapter_text, definitions;
    };
    const AtLimit cases[] = {
        {"frame style 0", "title_frame_style = 0", "a\n", ok_defs},
        {"frame style 9", "title_frame_style = 9", "a\n", ok_defs},
        {"menu frame style 4", "menu_frame_style = 4", "a\n", ok_defs},
        {"align 2", "title_align = 2", "a\n", ok_defs},
        {"placement 3", "title_placement = 3", "a\n", ok_defs},
        {"colour 0", "bottom_fg = 0", "a\n", ok_defs},
        {"colour 15", "bottom_fg = 15", "a\n", ok_defs},
        {"title line of 70", "title_lines = [\"" + std::string(70, 't') + "\"]", "a\n", ok_defs},
        {"program of 70", "exit_program = \"" + std::string(70, 'p') + "\"", "a\n", ok_defs},
        {"790 lines", "", lines_of(790, "a"), ok_defs},
        {"line of 81", "", "ok\n" + std::string(81, 'x') + "\n", ok_defs},
        {"word of 30", "", "a\n", "== " + std::string(30, 'w') + "\nx\n"},
        {"definition of 19 lines", "", "a\n", "== w\n" + lines_of(19, "x")},
        {"definition line of 80", "", "a\n", "== w\nok\n" + std::string(80, 'x') + "\n"},
    };
    for (const AtLimit& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        dir.write("book.toml", "[book]\n" + c.manifest_extra + "\n[[chapter]]\ntitle = \"One\"\nfile = \"one.txt\"\n"
                               "[[chapter]]\ntitle = \"Two\"\nfile = \"one.txt\"\n"
                               "[definitions]\nfile = \"defs.txt\"\n");
        dir.write("one.txt", c.chapter_text);
        dir.write("defs.txt", c.definitions);
        Problems problems;
        check_sources(load_sources(dir.path(), problems), problems);
        for (const auto& p : problems.list())
            ADD_FAILURE() << p.place << ": " << p.message;
    }
}

TEST(Limits, TooManyChaptersAndDefinitions)
{
    TempDir dir;
    std::string manifest = "[definitions]\nfile = \"defs.txt\"\n";
    for (int i = 0; i < 251; ++i)
        manifest += "[[chapter]]\nfile = \"one.txt\"\n";
    dir.write("book.toml", manifest);
    dir.write("one.txt", "a\n");
    std::string defs;
    for (int i = 0; i < 1501; ++i)
        defs += "== w" + std::to_string(i) + "\nx\n";
    dir.write("defs.txt", defs);
    Problems problems;
    check_sources(load_sources(dir.path(), problems), problems);
    // Both limits are broken in one run, and each gives a single problem, at the 251st chapter and
    // the 1501st definition.
    ASSERT_EQ(problems.list().size(), 2u);
    EXPECT_EQ(problems.list()[0].place, dir.file("book.toml") + ":" + std::to_string(3 + 250 * 2));
    EXPECT_NE(problems.list()[0].message.find("251 chapters (at most 250)"), std::string::npos);
    // At the 1501st heading.
    EXPECT_EQ(problems.list()[1].place, dir.file("defs.txt") + ":3001");
    EXPECT_NE(problems.list()[1].message.find("1501 definitions (at most 1500)"), std::string::npos);
}

// Every hypertext word that no definition defines is warned of; a book without
// [definitions] defines none, and H opens none of its links. Definitions that cannot be
// read, or a misspelt [definitions], are a problem of their own, which a warning for every
// word would bury.
TEST(Manifest, WarnsOfWordsWithoutDefinition)
{
    struct Case {
        const char* what;
        std::string definitions; // the manifest's [definitions] section
        std::vector<std::string> warnings;
        std::vector<std::string> problems;
    };
    // In the first row |Modem| is found under the heading modem, so case does not count. The rows
    // with a broken [definitions] expect no warning; an unrelated unknown section is a problem and
    // the words are warned of as well.
    const Case cases[] = {
        {"one word defined", "[definitions]\nfile = \"defs.txt\"\n", {"one.txt:2 |fax| has no definition"}, {}},
        {"no [definitions]",
         "",
         {"one.txt:1 |Modem| has no definition", "one.txt:2 |fax| has no definition"},
         {}},
        {"[definitions] without its file",
         "[definitions]\nwindow_fg = 1\n",
         {},
         {"book.toml:3:1 [definitions] needs its file: file = \"...\""}},
        {"misspelt [definitions]",
         "[definition]\nfile = \"defs.txt\"\n",
         {},
         {"book.toml:3:2 unknown section \"definition\"; did you mean \"definitions\"?"}},
        {"definitions file missing",
         "[definitions]\nfile = \"gone.txt\"\n",
         {},
         {"gone.txt cannot read the definitions file: No such file or directory (named at book.toml:4:8)"}},
        {"definitions not a table", "definitions = \"defs.txt\"\n",
         {},
         {"book.toml:1:15 \"definitions\" must be a table [definitions]"}},
        {"another unknown section", "[glossary]\nfile = \"defs.txt\"\n",
         {"one.txt:1 |Modem| has no definition", "one.txt:2 |fax| has no definition"},
         {"book.toml:3:2 unknown section \"glossary\""}},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const std::string chapter = "[[chapter]]\nfile = \"one.txt\"\n";
        // A key before any table belongs to the root.
        dir.write("book.toml", c.definitions.starts_with("[") ? chapter + c.definitions : c.definitions + chapter);
        // The third line is a literal one, marked by ~|, and its |fax| brings no warning of its
        // own.
        dir.write("one.txt", "see |Modem| here\nand |fax|\nliteral ~| |fax|\n");
        dir.write("defs.txt", "== modem\nx\n");
        Problems problems;
        check_sources(load_sources(dir.path(), problems), problems);
        // Takes the directory off the place and out of the message too, where the row for gone.txt
        // has the manifest's path. p is a copy, as its message is edited.
        const auto listed = [&](const std::vector<Problem>& list) {
            std::vector<std::string> out;
            for (auto p : list) {
                for (size_t at; (at = p.message.find(dir.file(""))) != std::string::npos;)
                    p.message.erase(at, dir.file("").size());
                out.push_back(p.place.substr(dir.file("").size()) + " " + p.message);
            }
            return out;
        };
        EXPECT_EQ(listed(problems.list()), c.problems) << c.what;
        EXPECT_EQ(listed(problems.warnings()), c.warnings) << c.what;
    }
}

// A definition's window holds 77 characters of a line inside its frame; the rest of a
// longer line is drawn over the frame. A definition with a program line shows no window.
TEST(Manifest, WarnsOfDefinitionLinesWiderThanTheirWindow)
{
    TempDir dir;
    dir.write("book.toml", "[[chapter]]\nfile = \"one.txt\"\n[definitions]\nfile = \"defs.txt\"\n");
    dir.write("one.txt", "|wide|\n|runs|\n");
    dir.write("defs.txt", "== wide\n" + std::string(77, 'a') + "\n" + std::string(78, 'b') + "\n" +
                              std::string(80, 'c') + "\n== runs\n #!NOTES,FILE.TXT\n" + std::string(80, 'd') + "\n");
    Problems problems;
    check_sources(load_sources(dir.path(), problems), problems);
    EXPECT_TRUE(problems.empty());
    std::vector<std::string> places;
    for (const auto& w : problems.warnings())
        places.push_back(w.place.substr(dir.file("").size()) + " " + w.message);
    EXPECT_EQ(places, (std::vector<std::string>{
                          "defs.txt:3 a line of 78 characters runs over its window's right frame (77 fit inside)",
                          "defs.txt:4 a line of 80 characters runs over its window's right frame (77 fit inside)"}));
}

TEST(Manifest, WarnsThatABookOfOneChapterIgnoresTheTitleScreen)
{
    TempDir dir;
    dir.write("book.toml", "[book]\nfont = \"f.bin\"\nmenu_row = 3\n[[chapter]]\nfile = \"one.txt\"\n");
    dir.write("f.bin", std::string(4096, '\x55'));
    dir.write("one.txt", "a\n");
    Problems problems;
    const auto sources = load_sources(dir.path(), problems);
    EXPECT_TRUE(problems.empty());
    ASSERT_EQ(problems.warnings().size(), 1u);
    EXPECT_EQ(problems.warnings()[0].place, dir.file("book.toml") + ":3:1");
    EXPECT_EQ(sources.book.font, std::vector<uint8_t>(4096, 0x55));
}

// The attribute's top bit blinks the text: a background of 8..15 shows as the colour 8
// below it, the text blinking. Each such field is warned of once, where it is set; a
// foreground of 8..15 is bright and needs no word.
std::string blinking(const std::string& field, const std::string& colour, const std::string& shown, int number)
{
    // shown and number are the colour 8 below: "light-green" is 10, so the text says "green" (2).
    // The callers put the place in front.
    return field + " \"" + colour + "\": a background of 8..15 shows as the colour 8 below it with blinking "
                                     "text, here " + shown + " (" + std::to_string(number) + "); write \"" + shown +
           "\" for steady text";
}

TEST(Manifest, WarnsOfBackgroundsThatBlink)
{
    struct Case {
        const char* what;
        std::string manifest;
        std::vector<std::string> warnings; // book.toml:LINE:COLUMN and message
    };
    // Two chapters, since a book of one has no menu and its [book] fields are warned of as unused
    // instead.
    const std::string two_chapters = "[[chapter]]\nfile = \"one.txt\"\n[[chapter]]\nfile = \"one.txt\"\n";
    const Case cases[] = {
        {"dark backgrounds, bright foregrounds", "[book]\nmenu_bar_bg = \"cyan\"\nmenu_text_fg = \"white\"\n"
                                                 "[chapter_defaults]\ntext_bg = 7\ntext_fg = 15\n" + two_chapters,
         {}},
        {"a field of [book]", "[book]\nmenu_bar_bg = \"light-green\"\n" + two_chapters,
         {"book.toml:2:1 " + blinking("menu_bar_bg", "light-green", "green", 2)}},
        {"[chapter_defaults]: once for every chapter", "[chapter_defaults]\ntext_bg = 15\n" + two_chapters,
         {"book.toml:2:1 " + blinking("text_bg", "white", "light-grey", 7)}},
        {"a chapter's own field over a dark default",
         "[chapter_defaults]\nlink_bg = \"cyan\"\n[[chapter]]\nfile = \"one.txt\"\n[[chapter]]\nfile = "
         "\"one.txt\"\nlink_bg = \"light-cyan\"\nstatus_bg = \"dark-grey\"\n",
         {"book.toml:7:1 " + blinking("link_bg", "light-cyan", "cyan", 3),
          "book.toml:8:1 " + blinking("status_bg", "dark-grey", "black", 0)}},
        {"the definitions' window",
         two_chapters + "[definitions]\nfile = \"defs.txt\"\nwindow_bg = \"yellow\"\n",
         {"book.toml:7:1 " + blinking("window_bg", "yellow", "brown", 6)}},
        {"one chapter: [book] is not used, and only that is said",
         "[book]\nhelp_bg = 12\n[[chapter]]\nfile = \"one.txt\"\n",
         {"book.toml:2:1 a book of one chapter has no title screen or menu: \"help_bg\" is not used"}},
    };
    for (const auto& c : cases) {
        TempDir dir;
        dir.write("book.toml", c.manifest);
        dir.write("one.txt", "a\n");
        dir.write("defs.txt", "== a\nletter\n");
        EXPECT_EQ(warnings_of_sources(dir, c.what), c.warnings) << c.what;
    }
}

// A bound book's check warns of the same fields, at the header, the chapter or the definitions.
TEST(Manifest, ABoundBookWarnsOfBackgroundsThatBlink)
{
    TempDir dir;
    // Backgrounds 10, 11 and 9 are set in three places; the default's 11 reaches both chapters, so
    // four warnings are due.
    dir.write("src/book.toml", "[book]\nmenu_bar_bg = 10\n[chapter_defaults]\nlink_bg = 11\n"
                               "[[chapter]]\ntitle = \"One\"\nfile = \"one.txt\"\n"
                               "[[chapter]]\ntitle = \"Two\"\nfile = \"one.txt\"\n"
                               "[definitions]\nfile = \"defs.txt\"\nwindow_bg = 9\n");
    dir.write("src/one.txt", "a\n");
    dir.write("src/defs.txt", "== a\nletter\n");
    std::ostringstream err;
    // The reader is the test program itself: on Linux this path leads to the running executable,
    // so no reader file has to be made.
    ASSERT_EQ(run_build(dir.file("src"), dir.file("book"), "/proc/self/exe", err), 0) << err.str();
    std::ostringstream out, check_err;
    EXPECT_EQ(run_check(dir.file("book"), out, check_err), 0);
    const std::string at = "octavo-pack: warning: " + dir.file("book") + ": ";
    // A bound book has no [chapter_defaults]: each chapter's record holds the value, so the
    // default is told once for each chapter and not once as in the sources. The places are parts
    // of the book, not lines of a manifest.
    EXPECT_EQ(check_err.str(), at + "book header: " + blinking("menu_bar_bg", "light-green", "green", 2) + "\n" +
                                   at + "chapter 1 (One): " + blinking("link_bg", "light-cyan", "cyan", 3) + "\n" +
                                   at + "chapter 2 (Two): " + blinking("link_bg", "light-cyan", "cyan", 3) + "\n" +
                                   at + "definitions: " + blinking("window_bg", "light-blue", "blue", 1) + "\n");
    EXPECT_EQ(out.str(), dir.file("book") + ": 0 problems, 4 warnings\n");
}

// The reader moves a chapter menu that does not fit where menu_column and menu_row put it
// (a frame side past column 80, too few rows below the top frame): each is warned of at
// its field, with where the menu stands instead.
TEST(Manifest, WarnsWhereTheChapterMenuDoesNotFit)
{
    struct Case {
        const char* what;
        std::string book;   // the [book] fields
        int chapters;       // with "Chapter N" titles, the first of 30 characters
        std::vector<std::string> warnings;
    };
    // The 30 letters of the longest title and 7 more columns make 37. From column 79 they end at
    // 79 + 37 - 1 = 115; moved to end at 80 they begin at 80 - 37 + 1 = 44.
    const std::string wide_at_79 = "book.toml:2:1 menu_column = 79: the chapter menu is 37 columns wide with its "
                                   "frame and would end in column 115, past the screen's 80; the reader moves it to "
                                   "columns 44 to 80";
    // Four titles and the two frame rows take six rows: from 20 they end at 25 and fit, from 24
    // they would end at 29. Twelve chapters take ten rows of titles, so from 16 they would end at
    // 27; rows 16 to 25 leave eight between the frames. Column 44 fits exactly and 45 is one too
    // far.
    const Case cases[] = {
        {"centred on row 8", "menu_column = 0\nmenu_row = 0\n", 12, {}},
        {"its right frame in column 80, its bottom frame on row 25", "menu_column = 44\nmenu_row = 20\n", 4, {}},
        {"in the far corner", "menu_column = 79\nmenu_row = 24\n", 4,
         {wide_at_79, "book.toml:3:1 menu_row = 24: the chapter menu's frame and its 4 rows of titles need rows 24 "
                      "to 29, past the screen's 25; the reader puts it on rows 23 to 25 with 1 title showing at a "
                      "time, its bottom frame over the key hint"}},
        {"one column too far", "menu_column = 45\n", 2,
         {"book.toml:2:1 menu_column = 45: the chapter menu is 37 columns wide with its frame and would end in "
          "column 81, past the screen's 80; the reader moves it to columns 44 to 80"}},
        {"ten of twelve titles from row 16", "menu_row = 16\n", 12,
         {"book.toml:2:1 menu_row = 16: the chapter menu's frame and its 10 rows of titles need rows 16 to 27, "
          "past the screen's 25; the reader puts it on rows 16 to 25 with 8 titles showing at a time, its bottom "
          "frame over the key hint"}},
        {"one chapter: no menu", "menu_column = 79\n", 1,
         {"book.toml:2:1 a book of one chapter has no title screen or menu: \"menu_column\" is not used"}},
    };
    for (const auto& c : cases) {
        TempDir dir;
        std::string manifest = "[book]\n" + c.book;
        // The first title is the widest and so sets the menu's width; the others, up to "Chapter
        // 12", are ten characters at most.
        for (int i = 1; i <= c.chapters; ++i)
            manifest += "[[chapter]]\ntitle = \"" + (i == 1 ? std::string(30, 'W') : "Chapter " + std::to_string(i)) +
                        "\"\nfile = \"one.txt\"\n";
        dir.write("book.toml", manifest);
        dir.write("one.txt", "a\n");
        EXPECT_EQ(warnings_of_sources(dir, c.what), c.warnings) << c.what;
    }

    // A bound book's check says the same at its header.
    TempDir dir;
    dir.write("src/book.toml", "[book]\nmenu_column = 79\n[[chapter]]\ntitle = \"" + std::string(30, 'W') +
                                   "\"\nfile = \"one.txt\"\n[[chapter]]\nfile = \"one.txt\"\n");
    dir.write("src/one.txt", "a\n");
    std::ostringstream err;
    ASSERT_EQ(run_build(dir.file("src"), dir.file("book"), "/proc/self/exe", err), 0) << err.str();
    std::ostringstream out, check_err;
    EXPECT_EQ(run_check(dir.file("book"), out, check_err), 0);
    // The text is wide_at_79 without its manifest place, since a bound book names its header
    // instead.
    EXPECT_EQ(check_err.str(), "octavo-pack: warning: " + dir.file("book") + ": book header: " +
                                   wide_at_79.substr(std::string("book.toml:2:1 ").size()) + "\n");
}

// 13 is odd, so any 256 bytes in a row differ from each other, and a glyph block read from a wrong
// offset, such as with the header still in front, does not compare equal. It begins 1, 14, 27 and
// so resembles no font header.
std::vector<uint8_t> glyphs()
{
    std::vector<uint8_t> g(4096);
    for (size_t i = 0; i < g.size(); ++i)
        g[i] = static_cast<uint8_t>(i * 13 + 1);
    return g;
}

// The glyph bytes stay at 4096 whatever the header says, so a header of another shape can be tried
// alone. In mode, bit 0 means 512 glyphs and bit 1 a Unicode table. The 600 bytes follow in mode 0
// as well, where the header announces no table, and must not disturb the glyphs.
std::vector<uint8_t> psf1(uint8_t mode, uint8_t height)
{
    std::vector<uint8_t> f = {0x36, 0x04, mode, height};
    const auto g = glyphs();
    f.insert(f.end(), g.begin(), g.end());
    f.insert(f.end(), 600, 0xFF); // a Unicode table after the glyphs
    return f;
}

std::vector<uint8_t> psf2(uint32_t count, uint32_t height, uint32_t width, uint32_t header_size)
{
    std::vector<uint8_t> f = {0x72, 0xB5, 0x4A, 0x86};
    const auto put = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            f.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    // Version, header size, flags, count, bytes of a glyph, height and width, after the four magic
    // bytes: 32 in all.
    put(0);
    put(header_size);
    put(0);
    put(count);
    // A row is rounded up to whole bytes: 16 rows of 8 pixels are 16 bytes, 32 rows of 16 pixels
    // are 64.
    put(height * ((width + 7) / 8));
    put(height);
    put(width);
    // A header size of 40 leaves eight zero bytes before the glyphs, so font_patterns must start
    // from the field and not from a fixed 32. A size below 32 would cut off the fields just
    // written.
    f.resize(header_size, 0);
    const auto g = glyphs();
    f.insert(f.end(), g.begin(), g.end());
    return f;
}

// A raw font's first glyph may begin as a PSF or a gzip file does: 4096 bytes cannot be a
// PSF of 256 glyphs of 8x16 (a PSF1 of them is 4100 bytes and more).
std::vector<uint8_t> raw_starting(std::vector<uint8_t> start)
{
    auto g = glyphs();
    std::copy(start.begin(), start.end(), g.begin());
    return g;
}

TEST(Font, AcceptsRawAndPsfFontsOf256Glyphs8x16)
{
    // The five files differ in their wrapping and hold the same glyphs, so the result must be
    // these with the header and the table taken off.
    for (const auto& file : {glyphs(), psf1(0, 16), psf1(2, 16), psf2(256, 16, 8, 32), psf2(256, 16, 8, 40)}) {
        std::string error;
        EXPECT_EQ(font_patterns(file, error), glyphs()) << error;
    }
    // These come back whole, the bytes that look like a header included: the length of 4096
    // outweighs what the first bytes say.
    for (const auto& file : {raw_starting({0x36, 0x04, 0x00, 0x03}), raw_starting({0x36, 0x04, 0x01, 0x10}),
                             raw_starting({0x72, 0xB5, 0x4A, 0x86}), raw_starting({0x1F, 0x8B})}) {
        std::string error;
        EXPECT_EQ(font_patterns(file, error), file) << error;
    }
}

TEST(Font, RefusesOtherShapesSayingWhatTheyAre)
{
    struct Case {
        std::vector<uint8_t> file;
        std::string message;
    };
    auto cut = psf2(256, 16, 8, 32);
    cut.resize(2000);
    // The headers alone are wrong in the first four rows. A file with no known beginning is held
    // to the raw size, and 4095 bytes are one short.
    for (const auto& c : {Case{psf1(1, 16), "PSF1 font of 512 glyphs of 8x16"},
                          Case{psf1(0, 14), "PSF1 font of 256 glyphs of 8x14"},
                          Case{psf2(512, 16, 8, 32), "PSF2 font of 512 glyphs of 8x16"},
                          Case{psf2(256, 32, 16, 32), "PSF2 font of 256 glyphs of 16x32"},
                          Case{cut, "ends inside its glyphs"},
                          Case{{0x1F, 0x8B, 8, 0}, "compressed"},
                          Case{std::vector<uint8_t>(4095, 0), "exactly 4096 bytes"}}) {
        std::string error;
        EXPECT_EQ(font_patterns(c.file, error), std::nullopt);
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

} // namespace
