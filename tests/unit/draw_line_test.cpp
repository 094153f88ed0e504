// Drawing marked-up lines: text and colours per column, the words collected, literal lines.
#include <gtest/gtest.h>

#include "format/decoder.h"
#include "format/markup.h"
#include "viewer/draw_line.h"
#include "viewer/viewer.h"
#include "support/viewer_fixture.h"

using namespace octavo;
using namespace octavo::testing;

namespace {

struct Drawn {
    std::vector<std::string> rows;          // rows 1..lines as characters
    std::vector<std::string> colours;       // per column: T text, E emphasis, L link, H hit, ? other
    std::vector<std::string> words;
    bool emphasis_left_on = true;
};

char colour_letter(uint8_t attr)
{
    switch (attr) {
    case text_attr: return 'T';
    case emphasis_attr: return 'E';
    case link_attr: return 'L';
    case hit_attr: return 'H';
    default: return '?';
    }
}

// Draws every line of a one-chapter book from row 1, as a full redraw does.
Drawn draw(const std::vector<std::string>& lines, int16_t hit_column = 0, int16_t search_line = 0,
           std::string hit_text = "")
{
    Drawn d;
    HeadlessRun run(one_chapter(lines));
    EXPECT_EQ(run.run([&](Reader& r) {
        read_container(r.book, r.heap, r.args.program_file, r.book_offset);
        r.line_table.block = HeapBlock(r.heap, line_table_size);
        r.line_table.line_count = decode_lines(r.line_table.area(), r.book.coded_text.bytes().first(r.book.coded_length),
                                               r.book.current_record.code_table);
        ViewerState state;
        state.render = RenderState{r.book.settings.text_fg, false};
        state.top_line = 1;
        state.hit_column = hit_column;
        state.search_line = search_line;
        state.hit_text = hit_text;
        for (int n = 1; n <= r.line_table.line_count; ++n)
            draw_line(r.screen, r.line_table, r.book.settings, state, n);
        for (int i = 0; i < state.screen_word_count; ++i)
            d.words.push_back(state.screen_words[i].word);
        d.emphasis_left_on = state.render.emphasis_on || state.render.fg != r.book.settings.text_fg;
        for (int row = 1; row <= r.line_table.line_count; ++row) {
            d.rows.push_back(r.screen.row_text(row));
            std::string colours;
            for (int col = 1; col <= 80; ++col)
                colours.push_back(colour_letter(r.screen.video().at(col, row).attr));
            d.colours.push_back(colours);
        }
        r.line_table.block.reset();
    }), 0);
    return d;
}

std::string padded(std::string s, char fill = ' ')
{
    s.resize(80, fill);
    return s;
}

// One marked-up line: what the viewer draws for it.
struct Case {
    const char* name;
    std::string line;
    std::string text;                // the row, before the blanks that fill it
    std::string colours;             // the first columns; the rest are text colours
    std::vector<std::string> words;
};

std::vector<Case> worked_examples()
{
    const std::string x38(38, 'x'), y38(38, 'y');
    return {
        {"word and emphasis", "The |modem| is `fast`.", "The  modem  is fast.", "TTTTLLLLLLLTTTTEEEET", {"modem"}},
        {"emphasis before the word", "`Note:` see |index|", "Note: see  index ", "EEEEETTTTTLLLLLLL", {"index"}},
        {"literal", "a~|b", "a|b", "TTT", {}},
        {"lone bar", "x | y", "x   y", "TTTTT", {}},
        {"only the first pair", "|a| and |b|", " a  and |b|", "LLLTTTTTTTT", {"a"}},
        {"empty word", "||rest", "  rest", "LLTTTT", {""}},
        {"empty word ends the line", "end ||", "end", "TTTTLL", {""}},
        {"word ends the line", "word at end |endw|", "word at end  endw", "TTTTTTTTTTTTLLLLLL", {"endw"}},
        {"blanks after the word", "  leading blanks |lw|  ", "  leading blanks  lw", std::string(17, 'T') + "LLLL",
         {"lw"}},
        {"word ending in a blank", "see |a |", "see  a", "TTTTLLLL", {"a "}},
        {"81 characters", std::string(80, 'A') + "Z", std::string(80, 'A'), "", {}},
        {"four back-quotes", "`" + x38 + "``" + y38 + "`", x38 + y38, std::string(76, 'E') + "TTTT", {}},
        {"literal keeps bars and back-quotes", "~|a |word| `b`", "|a |word| `b`", "", {}},
        {"literal without a blank", std::string(10, 'x') + "~|" + std::string(68, 'y'),
         " " + std::string(10, 'x') + "|" + std::string(68, 'y'), "", {}},
        {"literal: text after the last blank keeps its columns", "a~|b " + std::string(75, 'z'),
         "a|b  " + std::string(75, 'z'), "", {}},
        {"30-character word", "|" + std::string(30, 'w') + "| end", " " + std::string(30, 'w') + "  end",
         std::string(32, 'L') + "TTTT", {std::string(30, 'w')}},
        {"bars 32 apart: no word", "|" + std::string(31, 'w') + "| end", " " + std::string(31, 'w') + "| end",
         std::string(37, 'T'), {}},
        {"word with emphasis inside", "see |mo`de`m| ok", "see  modem  ok", "TTTTLLLLLLLTTT", {"mo`de`m"}},
    };
}

} // namespace

TEST(DrawLine, WorkedExamplesAndEdges)
{
    for (const Case& c : worked_examples()) {
        SCOPED_TRACE(c.name);
        const Drawn d = draw({c.line});
        ASSERT_EQ(d.rows.size(), 1u);
        EXPECT_EQ(d.rows[0], padded(c.text));
        std::string colours = c.colours;
        colours.resize(80, 'T');
        EXPECT_EQ(d.colours[0], colours);
        EXPECT_EQ(d.words, c.words);
        EXPECT_FALSE(d.emphasis_left_on);
    }
}

// What the search and the export read as a line's screen text is what the viewer draws:
// the characters, the emphasised ones and the columns of the word, all 80 of them (the
// word's blanks in the link colours past the line's last letter too).
TEST(DrawLine, ShownLineIsWhatTheViewerDraws)
{
    for (const Case& c : worked_examples()) {
        SCOPED_TRACE(c.name);
        const Drawn d = draw({c.line});
        const ShownLine shown = show_line(c.line);
        std::string row = d.rows[0];
        row.erase(row.find_last_not_of(' ') + 1);
        EXPECT_EQ(shown.text, row);
        EXPECT_EQ(shown_line(c.line), row);
        std::string colours;
        for (size_t i = 0; i < shown_columns; ++i) {
            const bool in_word = shown.has_word && i + 1 >= shown.word_start && i <= shown.word_start + shown.word_length;
            colours.push_back(in_word ? 'L' : i < shown.text.size() && shown.emphasised[i] ? 'E' : 'T');
        }
        EXPECT_EQ(colours, d.colours[0]);
        EXPECT_EQ(shown.has_word, !c.words.empty());
        EXPECT_EQ(c.words.empty() ? std::string() : shown.word, c.words.empty() ? "" : c.words[0]);
    }
}

TEST(DrawLine, OpenBackQuoteEndsWithItsLine)
{
    const Drawn d = draw({"`open", "next"});
    // The fill blanks are written in the emphasis colour too; the one column the back-quote
    // freed is blanked in the text colours.
    EXPECT_EQ(d.colours[0], std::string(79, 'E') + "T");
    EXPECT_EQ(d.colours[1], std::string(80, 'T'));
    EXPECT_FALSE(d.emphasis_left_on);
}

TEST(DrawLine, WordsOfAScreenInDrawingOrder)
{
    std::vector<std::string> lines, expected;
    for (int i = 1; i <= 24; ++i) {
        const std::string w = "w" + std::to_string(i);
        lines.push_back(i == 5 ? "|" + w + "|" : "text |" + w + "| more |x|");
        expected.push_back(w);
    }
    lines[9] = "a~|b |literal|"; // a literal line adds no word
    expected.erase(expected.begin() + 9);
    const Drawn d = draw(lines);
    EXPECT_EQ(d.words, expected);
    EXPECT_EQ(d.colours[4].substr(0, 5), "LLLLT"); // a word at column 1
}

TEST(DrawLine, HitHighlightPaintedOverItsRow)
{
    // Hit "fast" on line 2 at position 10 with one back-quote before it: screen column 9.
    const Drawn d = draw({"first line", "so `very fast` x", "third |link| line", "fourth"}, 9, 2, "fast");
    EXPECT_EQ(d.rows[1], padded("so very fast x"));
    EXPECT_EQ(d.colours[1], "TTTEEEEEHHHHTT" + std::string(66, 'T'));
    // The lines after it paint it again, under their own link; no other row gets it.
    EXPECT_EQ(d.colours[2], "TTTTTTLLLLLLTTTTT" + std::string(63, 'T'));
    EXPECT_EQ(d.colours[0], std::string(80, 'T'));
    EXPECT_EQ(d.colours[3], std::string(80, 'T'));
}
