// Characters without a PC form: reported once each with a suggestion, and replaced from
// the table with --transliterate.
#include <gtest/gtest.h>

#include <algorithm>

#include "format/cp437.h"
#include "format/markup.h"
#include "pack/sources.h"
#include "pack/source_text.h"
#include "pack/transliteration.h"
#include "support/temp_dir.h"

using namespace octavo;
using namespace octavo::pack;
using octavo::testing::TempDir;

namespace {

bool has_pc_form(char32_t c) { return c >= 0x20 && cp437_from_unicode(c).has_value(); }

// Every character the table knows: its rows and the letters of its ranges.
std::vector<char32_t> every_known_character()
{
    std::vector<char32_t> all;
    for (const auto& row : replacement_table())
        all.push_back(row.from);
    for (char32_t c = 0xC0; c <= 0x36F; ++c)
        if (!has_pc_form(c) && pc_replacement(c) && (c <= 0x17F || c >= 0x218) &&
            std::find(all.begin(), all.end(), c) == all.end())
            all.push_back(c);
    return all;
}

TEST(Transliteration, EveryRowReplacesACharacterThePcSetLacksByOnesItHas)
{
    char32_t previous = 0;
    for (const auto& row : replacement_table()) {
        EXPECT_GT(row.from, previous) << "rows in order, for the lookup";
        previous = row.from;
        EXPECT_FALSE(has_pc_form(row.from)) << std::hex << static_cast<uint32_t>(row.from);
        EXPECT_EQ(pc_replacement(row.from), row.to);
        size_t at = 0;
        while (at < row.to.size()) {
            const auto c = utf8_decode(row.to, at);
            ASSERT_TRUE(c);
            EXPECT_TRUE(has_pc_form(*c) && *cp437_from_unicode(*c) != 234) << std::hex << static_cast<uint32_t>(row.from);
        }
    }
}

// A replacement never writes markup: a back-quote, a bar, or a tilde (before a bar, a
// literal marker).
TEST(Transliteration, NoReplacementIsMarkup)
{
    for (const char32_t c : every_known_character())
        EXPECT_EQ(pc_replacement(c)->find_first_of("`|~"), std::string_view::npos) << std::hex << static_cast<uint32_t>(c);
    TextReading transliterating;
    transliterating.transliterate = true;
    Problems problems;
    const auto lines = text_lines("a \u00A6 b \u00A6 c", "s.txt", problems, transliterating);
    EXPECT_EQ(lines, std::vector<std::string>{"a \xB3 b \xB3 c"});
    EXPECT_EQ(shown_line(lines[0]), lines[0]) << "no hypertext word";
}

TEST(Transliteration, ATextWithEveryRowBuildsWithEachReplacementListedOnce)
{
    struct Sample {
        std::string text;
        std::string expected;
    };
    // A blank after each: raised and lowered characters side by side would share one mark.
    std::string text, expected;
    for (const char32_t c : every_known_character()) {
        text += utf8_encode(c) + " ";
        std::string replaced;
        const auto to = *pc_replacement(c);
        size_t at = 0;
        while (at < to.size())
            replaced.push_back(static_cast<char>(*cp437_from_unicode(*utf8_decode(to, at))));
        expected += replaced + " ";
    }
    // A few that show the ranges: accented letters by their base, combining accents dropped
    // unless they compose a letter the PC set has.
    TextReading transliterating;
    transliterating.transliterate = true;
    for (const auto& s : {Sample{"\u00C0\u0107\u0151\u0219", "Acos"}, Sample{"e\u0301t\u00E9x\u0301", "\x82t\x82x"},
                          Sample{"\u201CQuoted\u201D \u2014 \u2026 \u2713 \u21D2 \uFB01", "\"Quoted\" -- ... \xFB => fi"}}) {
        Problems problems;
        EXPECT_EQ(text_lines(s.text, "s.txt", problems, transliterating),
                  std::vector<std::string>{s.expected});
        EXPECT_TRUE(problems.empty());
    }
    TempDir dir;
    dir.write("book.toml", "[[chapter]]\nfile = \"one.txt\"\n");
    dir.write("one.txt", "start\n" + text + "\n" + text + "\n");
    Problems problems;
    const auto sources = load_sources(dir.path(), problems, true);
    EXPECT_TRUE(problems.empty()) << problems.list()[0].message;
    ASSERT_EQ(sources.book.chapters[0].lines.size(), 3u);
    EXPECT_EQ(sources.book.chapters[0].lines[1], expected);
    EXPECT_EQ(problems.notes().size(), every_known_character().size());
    EXPECT_EQ(problems.notes()[0].place, dir.file("one.txt") + ":2:1");
    EXPECT_EQ(problems.notes()[0].message, "replaced \"\u00A4\" (U+00A4) by \"*\": 2 times, the first here");
}

// "m³" is no "m²": a raised or lowered character keeps what it means, and a run of them
// shares its mark so that "10¹²" does not read as "10^1^2".
TEST(Transliteration, RaisedAndLoweredCharactersKeepTheirMeaning)
{
    struct Case {
        const char* text;
        std::string expected;
    };
    const Case cases[] = {
        {"m\u00B3", "m^3"},
        {"note\u00B9", "note^1"},
        {"x\u00B2 stays", "x\xFD stays"},
        {"10\u00B9\u00B2 m", "10^12 m"},
        {"6x10\u00B2\u00B3", "6x10^23"},
        {"10\u207B\u00B3", "10^-3"},
        {"x\u2070\u2074\u2075\u2076\u2077\u2078\u2079\u207A\u207C\u207D\u207E", "x^0456789+=()"},
        {"CO\u2082 and H\u2082O", "CO_2 and H_2O"},
        {"x\u2081\u2082", "x_12"},
        {"a\u2080\u2083\u2084\u2085\u2086\u2087\u2088\u2089\u208A\u208B\u208C\u208D\u208E", "a_03456789+-=()"},
        {"x\u2081\u00B2", "x_1\xFD"},
        {"x\u00B3 \u00B3", "x^3 ^3"},
    };
    TextReading transliterating;
    transliterating.transliterate = true;
    for (const auto& c : cases) {
        Problems problems;
        EXPECT_EQ(text_lines(c.text, "s.txt", problems, transliterating), std::vector<std::string>{c.expected})
            << c.text;
        EXPECT_TRUE(problems.empty()) << c.text;
    }
    // Each replaced character is noted at its own column, the "²" of a run not at all.
    Problems problems;
    text_lines("6x10\u00B2\u00B3", "s.txt", problems, transliterating);
    ASSERT_EQ(problems.notes().size(), 1u);
    EXPECT_EQ(problems.notes()[0].place, "s.txt:1:6");
    EXPECT_EQ(problems.notes()[0].message, "replaced \"\u00B3\" (U+00B3) by \"^3\": once, here");
    Problems plain;
    text_lines("m\u00B3", "s.txt", plain);
    ASSERT_EQ(plain.list().size(), 1u);
    // As --transliterate writes a run: "10\u00B2\u00B3" by hand as 10\u00B2^3 would be another number.
    EXPECT_EQ(plain.list()[0].message, "\"\u00B3\" (U+00B3) has no form in the PC character set: once, here; write "
                                       "\"^3\" (beside others of its kind, one \"^\" for the whole run, as 10^23), "
                                       "or build with --transliterate");
}

// The PC set's µ is the micro sign; the Greek small mu, which looks the same, becomes it.
TEST(Transliteration, TheGreekSmallMuIsThePcSetsMicroSign)
{
    Problems plain;
    text_lines("10 \u03BCm", "s.txt", plain);
    ASSERT_EQ(plain.list().size(), 1u);
    EXPECT_EQ(plain.list()[0].message, "\"\u03BC\" (U+03BC) has no form in the PC character set: once, here; write "
                                       "\"\u00B5\", or build with --transliterate");
    TextReading transliterating;
    transliterating.transliterate = true;
    Problems problems;
    EXPECT_EQ(text_lines("10 \u03BCm", "s.txt", problems, transliterating), std::vector<std::string>{"10 \xE6m"});
    EXPECT_TRUE(problems.empty());
}

TEST(Transliteration, EachCharacterIsReportedOnceWithItsCountAndFirstPlace)
{
    TempDir dir;
    dir.write("book.toml", "[[chapter]]\ntitle = \"Prices \u2014 in \u20AC\"\nfile = \"one.txt\"\n"
                           "[[chapter]]\nfile = \"two.txt\"\n[definitions]\nfile = \"defs.txt\"\n");
    dir.write("one.txt", "ok\nprice 5\u20AC, \u20AC\n");
    dir.write("two.txt", "\u2014 \u20AC \uA66E\u200B\n");
    dir.write("defs.txt", "== word\nthe \u2014 dash\n");
    struct Expected {
        std::string place, message;
    };
    const std::vector<Expected> plain = {
        {"book.toml:2:17", "\"\u2014\" (U+2014) has no form in the PC character set: 3 times, the first here; "
                           "write \"--\", or build with --transliterate"},
        {"book.toml:2:22", "\"\u20AC\" (U+20AC) has no form in the PC character set: 4 times, the first here; "
                          "write \"EUR\", or build with --transliterate"},
        {"two.txt:1:5", "\"\uA66E\" (U+A66E) has no form in the PC character set: once, here; there is no "
                        "replacement for it: write it otherwise"},
        {"two.txt:1:6", "U+200B has no form in the PC character set: once, here; leave it out, or build with "
                        "--transliterate"},
    };
    Problems problems;
    load_sources(dir.path(), problems);
    ASSERT_EQ(problems.list().size(), plain.size());
    for (size_t i = 0; i < plain.size(); ++i) {
        EXPECT_EQ(problems.list()[i].place, dir.file(plain[i].place));
        EXPECT_EQ(problems.list()[i].message, plain[i].message);
    }

    Problems replaced;
    const auto sources = load_sources(dir.path(), replaced, true);
    ASSERT_EQ(replaced.list().size(), 1u); // the character without a replacement stays an error
    EXPECT_EQ(replaced.list()[0].message, plain[2].message);
    const std::vector<std::string> notes = {"replaced \"\u2014\" (U+2014) by \"--\": 3 times, the first here",
                                            "replaced \"\u20AC\" (U+20AC) by \"EUR\": 4 times, the first here",
                                            "dropped U+200B: once, here"};
    ASSERT_EQ(replaced.notes().size(), notes.size());
    for (size_t i = 0; i < notes.size(); ++i)
        EXPECT_EQ(replaced.notes()[i].message, notes[i]);
    EXPECT_EQ(sources.book.chapters[0].lines[1], "price 5EUR, EUR");
    EXPECT_EQ(sources.book.chapters[0].record.title, "Prices -- in EUR");
    EXPECT_EQ(sources.book.definitions->entries[0].lines[0], "the -- dash");
}

// A manifest's texts as its chapters: each character at its own column, counted in
// characters (a tab as one), wherever in a list of texts it stands.
TEST(Transliteration, EachCharacterOfAManifestTextIsToldAtItsColumn)
{
    TempDir dir;
    dir.write("book.toml", "[book]\n"
                           "title_lines = [\"Aurora Field Station\", \"\", \"Operator\u2019s Manual\"]\n"
                           "[[chapter]]\ntitle = \"9. \u03A3\u03CD\u03BD\u03C4\u03BF\"\nfile = \"one.txt\"\n"
                           "[[chapter]]\ntitle = 'lit \u2018x'\nfile = \"one.txt\"\n"
                           "[[chapter]]\ntitle = \"\u00E9\t\u201E\"\nfile = \"one.txt\"\n"
                           "[[chapter]]\ntitle = \"caf\\u00E9 \u201C\"\nfile = \"one.txt\"\n"
                           "[[chapter]]\ntitle = \"\"\"\u2026\"\"\"\nfile = \"one.txt\"\n");
    dir.write("one.txt", "text\n");
    std::vector<std::pair<std::string, char32_t>> expected = {
        {"book.toml:2:53", U'\u2019'},
        {"book.toml:4:14", U'\u03CD'}, {"book.toml:4:15", U'\u03BD'}, {"book.toml:4:17", U'\u03BF'},
        {"book.toml:7:14", U'\u2018'},
        {"book.toml:10:12", U'\u201E'},
        {"book.toml:13:9", U'\u201C'},   // an escape before it: the text's start
        {"book.toml:16:9", U'\u2026'},   // a text in triple quotes: its start
    };
    std::sort(expected.begin(), expected.end());
    // Replaced, a character is noted; without a replacement (these Greek letters) it stays a problem.
    for (const bool transliterate : {false, true}) {
        Problems problems;
        load_sources(dir.path(), problems, transliterate);
        std::vector<std::pair<std::string, char32_t>> got;
        for (const auto* told : {&problems.list(), &problems.notes()})
            for (const auto& p : *told) {
                size_t at = p.message.find('"') + 1;
                got.emplace_back(p.place.substr(dir.file("").size()), *utf8_decode(p.message, at));
            }
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, expected) << transliterate;
        EXPECT_EQ(problems.notes().empty(), !transliterate);
    }
}

} // namespace
