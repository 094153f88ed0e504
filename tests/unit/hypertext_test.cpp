// Hypertext definitions headless: the word list, lookups, windows, program lines and limits.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "pack/text_coding.h"
#include "support/reader_fixture.h"
#include "support/viewer_fixture.h"
#include "book/font.h"
#include "run/run_sequence.h"
#include "viewer/definition_window.h"
#include "viewer/definitions_index.h"
#include "viewer/hypertext.h"
#include "viewer/viewer.h"

using namespace octavo;
using namespace octavo::testing;

namespace {

constexpr uint8_t window_attr = 0x5E;   // 14 on 5

pack::DefinitionSource definition(std::string word, std::vector<std::string> lines,
                                  std::optional<uint8_t> width = std::nullopt)
{
    pack::DefinitionSource d;
    d.word = std::move(word);
    d.lines = std::move(lines);
    d.definition_width = width;
    return d;
}

pack::BookSource book_with(std::vector<pack::DefinitionSource> entries)
{
    pack::BookSource b;
    b.chapters.push_back(chapter("Only", {"The |modem| line", "and |Modem| again"}));
    pack::DefinitionsSource d;
    d.window_fg = 14;
    d.window_bg = 5;
    d.entries = std::move(entries);
    b.definitions = std::move(d);
    return b;
}

pack::BookSource standard_book()
{
    return book_with({
        definition("modem", {"A modem joins", "two machines."}),
        definition("Index", {"The list of words."}),
        definition("notes", {" #!NOTES,FILE.TXT"}),
    });
}

// A reader with the book read, and the viewer's state holding `words` as drawn.
struct HypertextRun {
    HeadlessRun run;
    ViewerState state;

    explicit HypertextRun(const pack::BookSource& book, std::vector<std::string> words)
        : HypertextRun(pack::bind_book(fake_reader(), book), std::move(words)) {}
    explicit HypertextRun(const std::vector<uint8_t>& file, std::vector<std::string> words) : run(file)
    {
        read_container(run.r().book, run.r().heap, run.r().args.program_file, run.r().book_offset);
        run.r().screen.fill_area(1, 1, 80, 25, 7, 1, '.');
        for (const std::string& w : words)
            state.screen_words[state.screen_word_count++].word = w;
    }
    void keys(const std::vector<int>& ks)
    {
        for (int k : ks)
            run.platform.key(k);
    }
    // Runs the H command to its end; true when it ended without waiting for more keys.
    bool command()
    {
        try {
            show_hypertext(run.r().viewer_context(), state);
            return true;
        } catch (const ScriptExhausted&) {
            return false;
        }
    }
    const Cell& cell(int col, int row) const { return run.platform.presented().at(col, row); }
    std::string part(int row, int c1, int c2) const
    {
        return run.platform.presented_row(row).substr(static_cast<size_t>(c1 - 1), static_cast<size_t>(c2 - c1 + 1));
    }
    std::vector<std::string> commands_run() const
    {
        std::vector<std::string> out;
        for (const auto& c : run.platform.children_run())
            out.push_back(c.arguments.back());
        return out;
    }
};

} // namespace

TEST(Hypertext, WindowGeometry)
{
    struct Case {
        std::vector<std::string> lines;
        int width;
        int x1, y1, x2, y2;
    };
    const std::vector<std::string> five{"one", "two", "three", "four", "five"};
    const Case cases[] = {
        {five, 40, 17, 9, 60, 15},
        {five, 71, 1, 9, 75, 15},
        {five, 76, 1, 9, 80, 15},
        {five, 200, 1, 9, 80, 15},                   // wider than the screen: as 80
        {{"x", "y", " ", " "}, 10, 32, 11, 45, 14},  // trailing one-blank lines dropped
        {{"x", " ", "y"}, 10, 32, 10, 45, 14},       // a one-blank line before text stays
        {{"x", ""}, 10, 32, 11, 45, 14},             // an empty line is not a blank
    };
    for (const Case& c : cases) {
        HypertextRun h(book_with({definition("modem", c.lines, static_cast<uint8_t>(c.width))}), {"modem"});
        EXPECT_FALSE(h.command());   // waits in the window
        SCOPED_TRACE(c.width);
        EXPECT_EQ(h.cell(c.x1, c.y1), (Cell{201, window_attr}));
        EXPECT_EQ(h.cell(c.x2, c.y2), (Cell{188, window_attr}));
        EXPECT_EQ(h.cell(c.x1, c.y1 + 1).ch, 186);
        EXPECT_EQ(h.part(c.y1 + 1, c.x1 + 1, c.x1 + 1 + static_cast<int>(c.lines[0].size())), " " + c.lines[0]);
        EXPECT_EQ(h.cell(c.x1 + 2, c.y1 + 1).attr, window_attr);
        if (c.x2 < 80) {
            EXPECT_EQ(h.cell(c.x2 + 1, c.y1).ch, '.');
        }
    }
    // Width 76 keeps one blank column between the text and the right frame.
    HypertextRun h(book_with({definition("modem", {std::string(76, 'w')}, 76)}), {"modem"});
    EXPECT_FALSE(h.command());
    EXPECT_EQ(h.part(12, 1, 80), "\xba " + std::string(76, 'w') + " \xba");
}

TEST(Hypertext, LinesAreWrittenWholeOverTheFrame)
{
    HypertextRun h(book_with({definition("modem", {"a line longer than its width"}, 4)}), {"modem"});
    EXPECT_FALSE(h.command());
    // Width 4: x1 = 35, x2 = 42; the text runs on past the right frame.
    EXPECT_EQ(h.part(12, 35, 65), "\xba a line longer than its width.");
}

TEST(Hypertext, OneWordOpensAtOnceAndTheScreenComesBack)
{
    HypertextRun h(standard_book(), {"MODEM"});
    const VideoMemory before = h.run.screen().video();
    const size_t heap_before = h.run.r().heap.bytes_in_use();
    h.keys({'x'});
    EXPECT_TRUE(h.command());
    EXPECT_EQ(h.state.definition_index, 1);
    EXPECT_NE(h.run.platform.presented_row(12).find("A modem joins"), std::string::npos);
    EXPECT_NE(h.run.platform.presented_row(13).find("two machines."), std::string::npos);
    EXPECT_EQ(h.run.screen().video(), before);
    EXPECT_EQ(h.run.r().heap.bytes_in_use(), heap_before);
    EXPECT_EQ(h.run.screen().open_window_count(), 0);
}

TEST(Hypertext, WordsAreListedOnceAndTheListComesBack)
{
    HypertextRun h(standard_book(), {"modem", "Index", "modem", "Modem", "modem", "Index"});
    const size_t heap_before = h.run.r().heap.bytes_in_use();
    // Third entry "Modem": its definition is modem's; a key closes it, the list is back.
    h.keys({key::down, key::down, key::enter, 'x', key::esc});
    EXPECT_TRUE(h.command());
    EXPECT_EQ(h.state.definition_index, 1);
    EXPECT_EQ(h.run.r().heap.bytes_in_use(), heap_before);
    EXPECT_FALSE(h.run.r().pick_list_settings.tagging);

    // The list as it was shown last: W = 6, box on columns 34..45 from row 7, three rows,
    // the bar still on "Modem".
    EXPECT_EQ(h.cell(34, 7).ch, 218);
    EXPECT_EQ(h.part(8, 38, 42), "modem");
    EXPECT_EQ(h.part(9, 38, 42), "Index");
    EXPECT_EQ(h.part(10, 35, 44), "\x10  Modem \x11");
    EXPECT_EQ(h.cell(34, 11).ch, 192);   // and no more entries
    EXPECT_EQ(h.cell(38, 12).ch, '.');   // the window has gone
}

// The list shows each word once while the screen keeps every word where it was drawn: a
// click after the list still opens a repeated word at its second place. A screen that repeats
// one word lists that word alone, and from then on, until the screen is drawn again, H
// opens it at once.
TEST(Hypertext, RepeatedWordsAfterTheList)
{
    pack::BookSource b = standard_book();
    b.chapters[0].lines = {"The |modem| line", "and |modem| again"};   // the second on row 2, 5..11
    ViewerRun run(b);
    run.keys({'h', key::esc, 'h', 'x'});
    run.platform.click(8, 2);
    run.keys({'x', 'q'});
    ASSERT_EQ(run.run(), 0);
    EXPECT_TRUE(run.platform.script_done());
    const auto screen = [&](int i) {
        std::string text;
        for (int row = 1; row <= 25; ++row)
            text += run.row(row, i) + "\n";
        return text;
    };
    // The events read: H, Esc in the list, H, x in the window, the click, x, Q.
    ASSERT_EQ(run.platform.frames.size(), 7u);
    EXPECT_EQ(run.row(8, 1).substr(37, 5), "modem");
    EXPECT_EQ(run.frame(1).at(34, 9).ch, 192);   // a list of one entry
    EXPECT_EQ(screen(1).find("A modem joins"), std::string::npos);
    EXPECT_EQ(run.frame(2), run.frame(0));
    EXPECT_NE(screen(3).find("A modem joins"), std::string::npos);
    EXPECT_NE(run.frame(3).at(34, 7).ch, 218);   // no list before it
    EXPECT_EQ(run.frame(4), run.frame(0));
    EXPECT_NE(screen(5).find("A modem joins"), std::string::npos);
}

// Notes how much of the heap is in use each time the screen is shown, that is at every wait
// for a key.
class HeapWatchingPlatform : public ScriptedPlatform {
public:
    const Heap* heap = nullptr;
    std::vector<size_t> in_use;
    void present(const VideoMemory& video, const CursorState& cursor) override
    {
        if (heap)
            in_use.push_back(heap->bytes_in_use());
        ScriptedPlatform::present(video, cursor);
    }
};

TEST(Hypertext, EachDefinitionGivesItsBuffersBackBeforeTheListReturns)
{
    CurrentTempDir dir;
    const std::string path = dir.file("BOOK");
    write_file(path, pack::bind_book(fake_reader(), standard_book()));
    HeapWatchingPlatform platform;
    const auto reader = headless_reader(platform, path);
    Reader& r = *reader;
    read_container(r.book, r.heap, r.args.program_file, r.book_offset);
    const size_t before = r.heap.bytes_in_use();
    platform.heap = &r.heap;

    ViewerState state;
    state.screen_words[0].word = "modem";
    state.screen_words[1].word = "Index";
    state.screen_word_count = 2;
    // List, first definition, list, second definition, list.
    platform.key(key::enter).key('x').key(key::down).key(key::enter).key('x').key(key::esc);
    show_hypertext(r.viewer_context(), state);
    EXPECT_EQ(r.heap.bytes_in_use(), before);
    ASSERT_EQ(platform.in_use.size(), 6u);   // list, window, list, list after Down, window, list
    const size_t with_index = platform.in_use[0];
    const size_t with_window = platform.in_use[1];
    EXPECT_GE(with_index, before + definition_index_size);
    EXPECT_EQ(platform.in_use,
              (std::vector<size_t>{with_index, with_window, with_index, with_index, with_window, with_index}));
    // While a window is shown only the line area remains of the definition's buffers.
    EXPECT_GE(with_window, with_index + definition_area_size);
    EXPECT_LT(with_window, with_index + definition_area_size + 16);
}

TEST(Hypertext, ChosenWordOpensItsOwnEntry)
{
    HypertextRun h(standard_book(), {"modem", "index"});
    h.keys({key::down, key::enter, 'x', key::esc});
    EXPECT_TRUE(h.command());
    EXPECT_EQ(h.state.definition_index, 2);
}

TEST(Hypertext, UndefinedWordEndsTheCommand)
{
    {
        HypertextRun h(standard_book(), {"modem", "nothing", "Index"});
        const VideoMemory before = h.run.screen().video();
        h.keys({key::down, key::enter, 'x'});   // the key closes the message; no list follows
        EXPECT_TRUE(h.command());
        EXPECT_EQ(h.state.definition_index, 0);
        EXPECT_NE(h.run.platform.presented_row(19).find("That word is not defined."), std::string::npos);
        EXPECT_NE(h.run.screen().video(), before);   // the list stays for the viewer to take away
    }
    {
        HypertextRun h(standard_book(), {"nothing"});
        h.keys({'x'});
        EXPECT_TRUE(h.command());
        EXPECT_NE(h.run.platform.presented_row(19).find("That word is not defined."), std::string::npos);
    }
    {
        // No entries at all: every word is undefined.
        pack::BookSource b = standard_book();
        b.definitions->entry_count = 0;
        HypertextRun h(b, {"modem"});
        h.keys({'x'});
        EXPECT_TRUE(h.command());
        EXPECT_NE(h.run.platform.presented_row(19).find("That word is not defined."), std::string::npos);
    }
}

TEST(Hypertext, EscAndRightButtonLeaveTheList)
{
    for (int k : {key::esc, key::mouse_right}) {
        HypertextRun h(standard_book(), {"modem", "Index"});
        h.keys({k});
        EXPECT_TRUE(h.command());
        EXPECT_EQ(h.state.definition_index, 0);
        EXPECT_TRUE(h.run.platform.children_run().empty());
    }
}

TEST(Hypertext, ProgramLinesRunAndShowNoWindow)
{
    struct Case {
        std::vector<std::string> lines;
        std::vector<std::string> commands;
    };
    const Case cases[] = {
        {{" #!NOTES,FILE.TXT"}, {"NOTES FILE.TXT"}},
        {{" #!CALC.EXE"}, {"CALC.EXE"}},
        {{" #!A,B,C"}, {"A B,C"}},
        {{"Some text", " #!EDIT.EXE,X", "more text", "x#yVIEW"}, {"EDIT.EXE X", "VIEW"}},
        {{"#not a program"}, {}},
    };
    for (const Case& c : cases) {
        HypertextRun h(book_with({definition("modem", c.lines)}), {"modem"});
        const VideoMemory before = h.run.screen().video();
        const size_t heap_before = h.run.r().heap.bytes_in_use();
        if (c.commands.empty())
            h.keys({'x'});   // a plain window waits for its key
        for (size_t i = 0; i < c.commands.size(); ++i)
            h.keys({question_shown, 'y'}); // for a launcher that asks before it runs a book's program
        SCOPED_TRACE(c.lines[0]);
        EXPECT_TRUE(h.command());
        EXPECT_EQ(h.commands_run(), c.commands);
        EXPECT_EQ(h.run.screen().video(), before);
        EXPECT_FALSE(h.run.screen().slot_in_use(12));
        EXPECT_EQ(h.run.r().heap.bytes_in_use(), heap_before);
    }
}

TEST(Hypertext, LaterDuplicateEntryWins)
{
    std::vector<pack::DefinitionSource> entries;
    for (int k = 1; k <= 10; ++k)
        entries.push_back(definition(k == 3 || k == 9 ? "Twice" : "w" + std::to_string(k), {"entry " + std::to_string(k)}));
    HypertextRun h(book_with(entries), {"twice"});
    h.keys({'x'});
    EXPECT_TRUE(h.command());
    EXPECT_EQ(h.state.definition_index, 9);
    EXPECT_NE(h.run.platform.presented_row(12).find("entry 9"), std::string::npos);
}

// A length byte no builder writes: the word is its 30 characters, for the lookup and for the
// entry the window reads alike.
TEST(Hypertext, IndexWordLongerThanItsFieldIsItsThirtyCharacters)
{
    const std::string word = "abcdefghijklmnopqrstuvwxyzABCD";
    std::vector<uint8_t> file = pack::bind_book(fake_reader(), book_with({definition(word, {"the long one"})}));
    std::vector<uint8_t> field(word.size() + 1, static_cast<uint8_t>(max_word_length));
    std::copy(word.begin(), word.end(), field.begin() + 1);
    const auto at = std::search(file.begin(), file.end(), field.begin(), field.end());
    ASSERT_NE(at, file.end());
    ASSERT_EQ(std::search(at + 1, file.end(), field.begin(), field.end()), file.end());
    *at = 0xFF;

    HypertextRun h(file, {word});
    h.keys({'x'});
    EXPECT_TRUE(h.command());
    EXPECT_EQ(h.state.definition_index, 1);
    EXPECT_NE(h.run.platform.presented_row(12).find("the long one"), std::string::npos);
    const DefinitionIndex index = read_definition_index(
        {h.run.r().book.file, h.run.r().book.prefix.definitions_offset}, h.run.r().heap);
    EXPECT_EQ(index.entry(1).word, word);
}

TEST(Hypertext, NothingWithoutADefinitionsBlockOrWords)
{
    pack::BookSource b = standard_book();
    b.definitions.reset();
    HypertextRun h(b, {"modem", "Index"});
    const VideoMemory before = h.run.screen().video();
    const size_t heap_before = h.run.r().heap.bytes_in_use();
    EXPECT_TRUE(h.command());
    EXPECT_EQ(h.run.screen().video(), before);
    EXPECT_EQ(h.run.r().heap.bytes_in_use(), heap_before);

    HypertextRun none(standard_book(), {});
    EXPECT_TRUE(none.command());
    EXPECT_EQ(none.run.platform.present_count(), 0);
}

TEST(Hypertext, IndexBeyondItsRoomIsReadAsFarAsItFits)
{
    std::vector<pack::DefinitionSource> entries;
    for (int k = 1; k <= max_definitions + 1; ++k)
        entries.push_back(definition("W" + std::to_string(k), {"d" + std::to_string(k)}));
    for (const auto& [word, index] : {std::pair<std::string, int>{"W1500", 1500}, {"W1501", 0}}) {
        HypertextRun h(book_with(entries), {word});
        h.keys({'x'});
        EXPECT_TRUE(h.command());
        SCOPED_TRACE(word);
        EXPECT_EQ(h.state.definition_index, index);
        const bool refused = h.run.platform.presented_row(19).find("That word is not defined.") != std::string::npos;
        EXPECT_EQ(refused, index == 0);
    }
}

TEST(Hypertext, CodedTextBeyondItsBufferIsRefused)
{
    const std::vector<std::string> lines{"short text"};
    const CodeTable table = pack::choose_code_table(lines);
    for (const size_t size : {max_definition_coded_size, max_definition_coded_size + 1}) {
        // The text, then codes that make no line, up to `size` bytes.
        std::vector<uint8_t> coded = pack::encode_text(lines, table);
        coded.resize(size, 0x00);
        pack::DefinitionSource d = definition("modem", lines);
        d.coded = coded;
        pack::BookSource b = book_with({d});
        b.definitions->code_table = table;
        HypertextRun h(b, {"modem"});
        const size_t heap_before = h.run.r().heap.bytes_in_use();
        h.keys({'x'});
        EXPECT_TRUE(h.command());
        SCOPED_TRACE(size);
        const bool refused = size > max_definition_coded_size;
        EXPECT_EQ(h.run.platform.presented_row(19).find("That definition is too long to show.") != std::string::npos,
                  refused);
        EXPECT_EQ(h.run.platform.presented_row(12).find("short text") != std::string::npos, !refused);
        EXPECT_EQ(h.run.r().heap.bytes_in_use(), heap_before);
    }
}

TEST(Hypertext, MoreLinesThanTheAreaHoldsShowTheFirstNineteen)
{
    std::vector<std::string> lines;
    for (int i = 1; i <= 25; ++i)
        lines.push_back("line " + std::to_string(i));
    HypertextRun h(book_with({definition("modem", lines, 20)}), {"modem"});
    EXPECT_FALSE(h.command());
    // 19 rows: y1 = 2, y2 = 22.
    EXPECT_EQ(h.cell(27, 2).ch, 201);
    EXPECT_EQ(h.cell(27, 22).ch, 200);
    EXPECT_EQ(h.part(3, 29, 34), "line 1");
    EXPECT_EQ(h.part(21, 29, 35), "line 19");
}

TEST(Hypertext, OffsetsPastTheEndOfTheFileAreShortReads)
{
    const auto with = [](const std::function<void(pack::BookSource&)>& damage) {
        pack::BookSource b = standard_book();
        damage(b);
        return b;
    };
    const pack::BookSource cases[] = {
        with([](pack::BookSource& b) { b.definitions->index_offset = 0x7FFFFFF0; }),
        with([](pack::BookSource& b) { b.definitions->entries[0].coded_offset = 0xFFFFFF00; }),
        with([](pack::BookSource& b) { b.overrides.definitions_offset = 0xFFFFFFF0; }),
    };
    for (const pack::BookSource& b : cases) {
        HeadlessRun run(b);
        run.platform.key('x');
        size_t heap_before = 0;
        const int code = run.run([&](Reader& r) {
            read_container(r.book, r.heap, r.args.program_file, r.book_offset);
            heap_before = r.heap.bytes_in_use();
            ViewerState state;
            state.screen_words[0].word = "modem";
            state.screen_word_count = 1;
            show_hypertext(r.viewer_context(), state);
        });
        EXPECT_EQ(code, 1);
        EXPECT_NE(run.platform.presented_row(19).find("Error: 100"), std::string::npos) << run.platform.presented_row(19);
        EXPECT_EQ(run.r().heap.bytes_in_use(), heap_before);   // the index went back
    }
}

TEST(Hypertext, ProgramCommandsAndLines)
{
    struct Case {
        std::string line;
        bool program;
        std::string command;
    };
    const Case cases[] = {
        {" #!NOTES,FILE.TXT", true, "NOTES FILE.TXT"},
        {"x#yCALC.EXE", true, "CALC.EXE"},
        {" #!A,B,C", true, "A B,C"},
        {" #", true, ""},
        {"#", false, ""},
        {"", false, ""},
        {"  #x", false, "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(is_program_line(c.line), c.program);
        EXPECT_EQ(definition_command(c.line), c.command);
    }
}

TEST(Hypertext, FromTheViewer)
{
    // The viewer's H: the list, a definition that runs a program, the list again, and
    // after Esc the chapter screen as it was.
    pack::BookSource b = standard_book();
    b.chapters[0].lines = {"The |modem| line", "see |notes| here"};
    HeadlessRun run(b);
    // Y answers a launcher that asks first; otherwise the list takes it and does nothing.
    run.platform.key('h').key(key::down).key(key::enter).answer('y').key(key::esc).key('q');
    EXPECT_EQ(run.run(run_sequence), 0);
    EXPECT_TRUE(run.platform.script_done());
    ASSERT_EQ(run.platform.children_run().size(), 1u);
    EXPECT_EQ(run.platform.children_run()[0].arguments.back(), "NOTES FILE.TXT");
    EXPECT_EQ(run.platform.presented_row(1).substr(0, 16), "The  modem  line");
    EXPECT_EQ(run.platform.presented_row(2).substr(0, 16), "see  notes  here");
    EXPECT_FALSE(run.screen().slot_in_use(9));
}

// A left click on a word's link colours opens its definition; anywhere else it does nothing.
TEST(Hypertext, ClickOnAWordOpensItsDefinition)
{
    pack::BookSource b = standard_book();
    // Row 1: " modem " on columns 5..11; row 2: " Index " on 7..13, after a back-quoted word.
    b.chapters[0].lines = {"The |modem| line", "an `em` |Index| x", "", "plain"};
    struct Case {
        int col, row;            // 0: a press without a position
        const char* shown;       // the definition's first line; nullptr: nothing opens
    };
    const Case cases[] = {
        {5, 1, "A modem joins"}, {8, 1, "A modem joins"}, {11, 1, "A modem joins"},
        {4, 1, nullptr}, {12, 1, nullptr},
        {7, 2, "The list of words."}, {13, 2, "The list of words."}, {6, 2, nullptr}, {14, 2, nullptr},
        {4, 3, nullptr}, {1, 4, nullptr}, {7, 25, nullptr}, {0, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.col) + "," + std::to_string(c.row));
        ViewerRun run(b);
        if (c.col == 0)
            run.platform.key(key::mouse_left);
        else
            run.platform.click(c.col, c.row);
        // x closes a definition window; the viewer takes no x.
        run.keys({'x', 'q'});
        ASSERT_EQ(run.run(), 0);
        EXPECT_TRUE(run.platform.script_done());
        std::string screen;
        for (int row = 1; row <= 25; ++row)
            screen += run.row(row, 1);
        if (c.shown)
            EXPECT_NE(screen.find(c.shown), std::string::npos);
        else
            EXPECT_EQ(run.frame(1), run.frame(0));
        // The chapter's screen is back afterwards, and the heap with it.
        EXPECT_EQ(run.frame(2), run.frame(0));
        EXPECT_FALSE(run.r().screen.slot_in_use(9));
    }
}

// The middle button closes the help window and a definition as any key does, and in the
// chapter it does nothing: no word opens under it.
TEST(Hypertext, TheMiddleButtonClosesWindowsAndDoesNothingElse)
{
    pack::BookSource b = standard_book();
    b.chapters[0].lines = {"The |modem| line"};
    ViewerRun run(b);
    InputEvent middle{InputEvent::Kind::mouse_middle, 0};
    middle.col = 5;
    middle.row = 1;
    run.platform.event(middle).key(key::f1).event(middle).click(5, 1).event(middle).key('q');
    ASSERT_EQ(run.run(), 0);
    EXPECT_TRUE(run.platform.script_done());
    // Frames as each event was read: the chapter, the help window, the definition.
    ASSERT_EQ(run.platform.frames.size(), 6u);
    for (const int chapter_shown : {1, 3, 5})
        EXPECT_EQ(run.frame(chapter_shown), run.frame(0)) << chapter_shown;
    EXPECT_NE(run.row(8, 2).find("Quit"), std::string::npos);
    std::string definition;
    for (int row = 1; row <= 25; ++row)
        definition += run.row(row, 4);
    EXPECT_NE(definition.find("A modem joins"), std::string::npos);
}

TEST(Hypertext, ClickInTheWordListOpensTheEntryUnderThePointer)
{
    pack::BookSource b = standard_book();
    b.chapters[0].lines = {"The |modem| line", "the |Index| line"};
    struct Case {
        int col, row;
        const char* shown;
    };
    // The list of two words: the box on rows 7..10, the entries on rows 8 and 9.
    const Case cases[] = {{40, 9, "The list of words."}, {40, 8, "A modem joins"}, {40, 12, "A modem joins"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        ViewerRun run(b);
        run.platform.key('h').click(c.col, c.row);
        run.keys({'x', key::esc, 'q'});
        ASSERT_EQ(run.run(), 0);
        std::string screen;
        for (int row = 1; row <= 25; ++row)
            screen += run.row(row, 2);
        EXPECT_NE(screen.find(c.shown), std::string::npos);
    }
}

TEST(Hypertext, ViewerKeyDoesNothingWithoutADefinitionsBlock)
{
    pack::BookSource b = standard_book();
    b.definitions.reset();
    HeadlessRun run(b);
    run.platform.key('h').key('q');   // had H shown anything, Q would not reach the viewer
    EXPECT_EQ(run.run(run_sequence), 0);
    EXPECT_TRUE(run.platform.script_done());
}

TEST(Hypertext, CharacterSetIsAppliedAgainAfterEachDefinition)
{
    struct Case {
        std::vector<std::string> words;
        std::vector<int> keys;
        size_t applied;   // loads after the one at start
    };
    const Case cases[] = {
        {{"modem"}, {'x'}, 1},
        {{"modem", "Index"}, {key::enter, 'x', key::down, key::enter, 'x', key::esc}, 2},
        {{"notes"}, {question_shown, 'y'}, 1},       // programs ran: the display may be reset
        {{"nothing"}, {'x'}, 0},                     // not defined: nothing was shown
        {{"modem", "Index"}, {key::esc}, 0},
    };
    for (const Case& c : cases) {
        pack::BookSource b = standard_book();
        b.font = std::vector<uint8_t>(font_size, 0x5A);
        HypertextRun h(b, c.words);
        h.run.platform.adapter_ok = true;
        load_font(h.run.r().font, h.run.r().heap, h.run.r().book, h.run.r().platform);
        ASSERT_TRUE(h.run.r().font.font_loaded);
        const size_t at_start = h.run.platform.fonts_loaded().size();
        h.keys(c.keys);
        SCOPED_TRACE(c.words[0]);
        EXPECT_TRUE(h.command());
        EXPECT_EQ(h.run.platform.fonts_loaded().size() - at_start, c.applied);
    }
}
