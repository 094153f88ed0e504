// Damaged and hostile books, run whole: every count and offset of the container set to
// values no valid book holds, each with the one end the reader gives it.
#include <gtest/gtest.h>

#include <functional>

#include "pack/book_writer.h"
#include "base/run_time_error.h"
#include "support/viewer_fixture.h"

using namespace octavo;
using namespace octavo::testing;

namespace {

// How a run ended, as the reader saw it.
struct Outcome {
    // Stays -1 when the run never returns, so a run cut short by the key script also fails a test
    // that expects 0 or 1.
    int exit_code = -1;
    bool waited_past_script = false; // the reader wanted more keys than a reader would press
    std::string message;             // the error report's message bar, empty when none
    std::vector<VideoMemory> frames; // the screen at every key the reader waited for
    // Counts frames from 0 but rows and columns from 1. Trailing blanks are dropped; on a blank
    // row find_last_not_of gives npos, npos + 1 wraps to 0 and the result is "", which is how the
    // cases state an empty row. A frame that was never recorded makes at() throw.
    std::string row(size_t frame, int n) const
    {
        std::string s;
        for (int col = 1; col <= screen_cols; ++col)
            s.push_back(static_cast<char>(frames.at(frame).at(col, n).ch));
        return s.substr(0, s.find_last_not_of(' ') + 1);
    }
};

std::vector<uint8_t> bind(const pack::BookSource& b) { return pack::bind_book(fake_reader(), b); }

// The whole run on `program_file`, with `keys` and then Esc to leave whatever is left open.
Outcome run_book(const std::vector<uint8_t>& program_file, std::optional<std::string> argument1,
                 const std::vector<int>& keys = {})
{
    CurrentTempDir dir;
    WatchedPlatform platform;
    for (int k : keys)
        platform.key(k);
    // Keys left over at the end do no harm. A run that still waits after both Escs runs out of
    // script and is caught below.
    platform.key(key::esc).key(key::esc);
    const std::string path = dir.file("BOOK");
    write_file(path, program_file);
    const auto reader = headless_reader(platform, path, std::move(argument1));
    Outcome out;
    // Only the exhausted script is turned into an outcome. Another exception leaves the function
    // and fails the test that called it.
    try {
        out.exit_code = run_to_end(*reader, run_sequence);
    } catch (const ScriptExhausted&) {
        out.waited_past_script = true;
    }
    out.frames = platform.frames;
    // The report can be on any frame, so all are searched and the last one found stays. The bar is
    // cut to 60 characters from the start of the report, which is exactly the length of
    // read_error; a longer expected message could never match in full.
    for (size_t f = 0; f < out.frames.size(); ++f) {
        const std::string bar = out.row(f, 19);
        const size_t at = bar.find("Abnormal exit: - ");
        if (at != std::string::npos) {
            out.message = bar.substr(at, 60);
            // The text begins with "Abnormal", so there is a character other than a blank to find
            // and erase cannot start past the end.
            out.message.erase(out.message.find_last_not_of(' ') + 1);
        }
    }
    return out;
}

pack::BookSource two_chapters()
{
    pack::BookSource b;
    b.header.title_lines = {"Hostile", "", ""};
    b.chapters.push_back(chapter("First", numbered_lines(30)));
    b.chapters.push_back(chapter("Second", {"second chapter"}));
    return b;
}

constexpr uint32_t all_ones = 0xFFFFFFFFu;
const std::string read_error = "Abnormal exit: - Error: 100 - Disk read error (end of file?)";
const std::string format_error = "Abnormal exit: - Error: 11 - Invalid format";

// One damaged field and the end expected of it. The damage receives the size of the undamaged
// file, so that an offset can be placed exactly at, before or past its end.
struct FieldCase {
    const char* name;
    std::function<void(pack::BookSource&, uint32_t file_size)> damage;
    int exit_code;
    std::string message;      // empty: the run ends without an error report
    std::string first_row;    // the first text row of chapter 1 when it is shown
};

// Binds the book twice: first intact, to learn the file size, then damaged. A failed ASSERT here
// returns from this function only, so the caller's loop goes on with the next case.
void expect_outcome(const FieldCase& c, const pack::BookSource& base, std::optional<std::string> argument1)
{
    const uint32_t file_size = static_cast<uint32_t>(bind(base).size());
    pack::BookSource b = base;
    c.damage(b, file_size);
    const std::vector<uint8_t> file = bind(b);
    // The damage chose its offsets from the intact size. Were the damaged file longer or shorter,
    // a case such as "text at the file size" would test some other place.
    ASSERT_EQ(file.size(), file_size) << c.name;
    const Outcome out = run_book(file, std::move(argument1));
    EXPECT_FALSE(out.waited_past_script) << c.name;
    EXPECT_EQ(out.exit_code, c.exit_code) << c.name;
    EXPECT_EQ(out.message, c.message) << c.name;
    // Without an error report the first frame must be chapter 1 itself. An empty first_row then
    // says that the chapter opened with nothing on its first row.
    if (c.message.empty()) {
        ASSERT_FALSE(out.frames.empty()) << c.name;
        EXPECT_EQ(out.row(0, 1), c.first_row) << c.name;
    }
}

} // namespace

TEST(HostileBook, ContainerFieldsOfABookOfChapters)
{
    // Overrides only the stored count: both chapters and their records are still written, so the
    // file keeps its length.
    const auto count = [](uint8_t n) { return [n](pack::BookSource& b, uint32_t) { b.overrides.chapter_count = n; }; };
    // These makers take a function from file size to offset, since the size is not known until
    // expect_outcome has bound the intact book.
    const auto table = [](std::function<uint32_t(uint32_t)> at) {
        return [at](pack::BookSource& b, uint32_t size) { b.overrides.chapter_table_offset = at(size); };
    };
    const auto text_at = [](std::function<uint32_t(uint32_t)> at) {
        return [at](pack::BookSource& b, uint32_t size) { b.chapters[0].text_offset = at(size); };
    };
    const auto length = [](uint16_t n) { return [n](pack::BookSource& b, uint32_t) { b.chapters[0].text_length = n; }; };
    const auto fixed = [](uint32_t v) { return [v](uint32_t) { return v; }; };
    // The sum is made in 64 bits with a sign, so a negative distance works: for a file of 5000
    // bytes, size_plus(-100) gives 4900.
    const auto size_plus = [](int64_t d) { return [d](uint32_t size) { return static_cast<uint32_t>(size + d); }; };

    const FieldCase cases[] = {
        {"chapter_count 0", count(0), 1, format_error, ""},
        {"chapter_count 251", count(251), 1, format_error, ""},
        {"chapter_count 255", count(255), 1, format_error, ""},
        // Records read from the start of the program file: chapter 1's text lies far past the end.
        {"chapter table at 0", table(fixed(0)), 0, "", ""},
        {"chapter table at 0xFFFFFFFF", table(fixed(all_ones)), 1, read_error, ""},
        {"chapter table at the file size", table(size_plus(0)), 1, read_error, ""},
        {"chapter table past the end", table(size_plus(1000)), 1, read_error, ""},
        {"chapter table cut by the end", table(size_plus(-100)), 1, read_error, ""},
        {"text at 0", text_at(fixed(0)), 0, "", ""},  // the reader's own bytes decode to no line end here
        {"text at 0xFFFFFFFF", text_at(fixed(all_ones)), 0, "", ""},
        {"text at the file size", text_at(size_plus(0)), 0, "", ""},
        {"text past the end", text_at(size_plus(1000)), 0, "", ""},
        {"text_length 0", length(0), 0, "", ""},
        {"text_length 0xFFFF", length(0xFFFF), 0, "", "line 1"},
    };
    // With the argument "1" chapter 1 is opened at once, so frame 0 is its text and not the menu.
    for (const auto& c : cases)
        expect_outcome(c, two_chapters(), "1");
}

// The same text damage in a book of one chapter, which opens without an argument: frame 0 is
// already the chapter's text. The ends must be those of the book with a table.
TEST(HostileBook, ContainerFieldsOfASingleChapterBook)
{
    pack::BookSource base;
    base.chapters.push_back(chapter("Only", numbered_lines(30)));
    const auto text_at = [](std::function<uint32_t(uint32_t)> at) {
        return [at](pack::BookSource& b, uint32_t size) { b.chapters[0].text_offset = at(size); };
    };
    const FieldCase cases[] = {
        {"text at 0xFFFFFFFF", text_at([](uint32_t) { return all_ones; }), 0, "", ""},
        {"text at the file size", text_at([](uint32_t size) { return size; }), 0, "", ""},
        {"text_length 0xFFFF", [](pack::BookSource& b, uint32_t) { b.chapters[0].text_length = 0xFFFF; }, 0, "", "line 1"},
    };
    for (const auto& c : cases)
        expect_outcome(c, base, std::nullopt);
}

TEST(HostileBook, ShortRecordEndsWithADiskReadError)
{
    pack::BookSource base;
    base.chapters.push_back(chapter("Only", {"text"}));
    // The same cut, 40 bytes past the reader program, meets a different structure in each book,
    // and both must end with the same report.
    for (const auto& b : {base, two_chapters()}) {
        const auto whole = bind(b);
        // Cut inside the chapter record or the header; the self-check's sum goes along.
        const auto cut = pack::with_sum({whole.begin(), whole.begin() + fake_reader_size + 40});
        const Outcome out = run_book(cut, std::nullopt);
        EXPECT_EQ(out.exit_code, 1);
        EXPECT_EQ(out.message, read_error);
    }
}

TEST(HostileBook, LinesPastTheTableAreNotStored)
{
    pack::BookSource b;
    b.chapters.push_back(chapter("Long", numbered_lines(791)));
    const Outcome out = run_book(bind(b), std::nullopt, {key::end});
    EXPECT_EQ(out.exit_code, 0);
    ASSERT_GE(out.frames.size(), 2u);
    EXPECT_EQ(out.row(1, 24), "line 790");
    EXPECT_EQ(out.row(1, 23), "line 789");
}

TEST(HostileBook, OverlongLinesKeepTheirFirstCharacters)
{
    pack::BookSource b;
    // A line of 304 characters. Row 1 can show only its first 80; "after" on row 2 shows that the
    // excess neither wrapped onto the next row nor damaged the line that follows.
    b.chapters.push_back(chapter("Wide", {std::string(300, 'x') + "tail", "after"}));
    const Outcome out = run_book(bind(b), std::nullopt);
    EXPECT_EQ(out.exit_code, 0);
    EXPECT_EQ(out.row(0, 1), std::string(80, 'x'));
    EXPECT_EQ(out.row(0, 2), "after");
}

TEST(HostileBook, TextBeyondFiftyThousandBytesIsNotRead)
{
    // Code 0 is "a", code 1 the line end: 49999 bytes of one long line, the byte that ends
    // it, then 100 bytes of line ends that a reader of more than 50000 bytes would show.
    pack::BookSource b;
    // The chapter is given no lines because its code table and coded bytes are set by hand below.
    b.chapters.push_back(chapter("Big", {}));
    CodeTable table{};
    // All codes but 0 and 1 stand for 'z', so a byte decoded wrongly would show up among the a's.
    table.fill('z');
    table[0] = 'a';
    table[1] = line_end;
    b.chapters[0].code_table = table;
    // 49999 bytes and the one that ends the line make exactly 50000; the 100 after them make
    // 50100. If those were decoded too, End would move down to the blank lines and row 1 would no
    // longer hold the a's.
    std::vector<uint8_t> coded(49999, 0x00);
    coded.push_back(0x01);
    coded.insert(coded.end(), 100, 0x11);
    b.chapters[0].coded = coded;
    const Outcome out = run_book(bind(b), std::nullopt, {key::end});
    EXPECT_EQ(out.exit_code, 0);
    ASSERT_GE(out.frames.size(), 2u);
    EXPECT_EQ(out.row(1, 1), std::string(80, 'a'));
    EXPECT_EQ(out.row(1, 2), ""); // one line only: End stays on it
}

namespace {

// What the H command showed over a chapter whose line 1 holds the one word "Modem".
struct DefinitionCase {
    const char* name;
    // Receives the definitions both alone and through the book, because some cases change an entry
    // and others the block's offset in the book.
    std::function<void(pack::DefinitionsSource&, pack::BookSource&, uint32_t file_size)> damage;
    int exit_code;
    std::string message;        // the error report, or a message bar of the command
    // Corners of the frame itself, in columns and rows counted from 1. With x1 at 0 and an empty
    // message the case expects the H command to change nothing on the screen.
    int x1, y1, x2, y2;         // the definition window's frame; 0: no window
    // Looked for two columns right of the frame's corner and one row down, past the frame and one
    // blank. The default is the "A" of "A device".
    char first = 'A';           // the first character inside the window
};

// The intact window has its corners at 31,11 and 45,14. The longest line, "that talks.", has 11
// characters, and with a blank and a frame on either side that makes 15 columns; two lines and two
// frame rows make 4 rows.
pack::BookSource book_with_definition()
{
    pack::BookSource b;
    b.chapters.push_back(chapter("Words", {"a |Modem| here"}));
    pack::DefinitionsSource d;
    d.window_fg = 14;
    d.window_bg = 1;
    pack::DefinitionSource e;
    e.word = "Modem";
    e.lines = {"A device", "that talks."};
    d.entries.push_back(e);
    b.definitions = d;
    return b;
}

const std::string not_defined = "That word is not defined.";
const std::string too_long = "That definition is too long to show.";

// Frame 0 is the chapter before 'h', frame 1 what the command showed while it waited for the
// space. The size is taken from the intact book, as in expect_outcome.
void expect_definition_outcome(const DefinitionCase& c)
{
    const pack::BookSource base = book_with_definition();
    const uint32_t file_size = static_cast<uint32_t>(bind(base).size());
    pack::BookSource b = base;
    c.damage(*b.definitions, b, file_size);
    const Outcome out = run_book(bind(b), std::nullopt, {'h', ' '});
    EXPECT_FALSE(out.waited_past_script) << c.name;
    EXPECT_EQ(out.exit_code, c.exit_code) << c.name;
    ASSERT_GE(out.frames.size(), 2u) << c.name;
    const std::string bar = out.row(1, 19);
    // Only an abnormal exit is compared through out.message. The command's own bars lack the
    // "Abnormal exit" prefix that run_book looks for, so they are searched for in the row itself.
    if (c.exit_code != 0) {
        EXPECT_EQ(out.message, c.message) << c.name;
    } else if (!c.message.empty()) {
        EXPECT_NE(bar.find(c.message), std::string::npos) << c.name << ": " << bar;
    } else if (c.x1 == 0) {
        EXPECT_EQ(out.frames[1], out.frames[0]) << c.name; // nothing happened
    }
    if (c.x1 != 0) {
        // In the PC character set 201 and 188 are the top left and bottom right corners of a
        // double frame, so both ends of the window are pinned down.
        EXPECT_EQ(out.frames[1].at(c.x1, c.y1).ch, 201) << c.name;
        EXPECT_EQ(out.frames[1].at(c.x2, c.y2).ch, 188) << c.name;
        EXPECT_EQ(out.frames[1].at(c.x1 + 2, c.y1 + 1).ch, static_cast<uint8_t>(c.first)) << c.name;
    }
}

} // namespace

TEST(HostileBook, DefinitionsBlockFields)
{
    using D = pack::DefinitionsSource;
    using B = pack::BookSource;
    const auto block_at = [](int64_t from_size) {
        return [from_size](D&, B& b, uint32_t size) { b.overrides.definitions_offset = static_cast<uint32_t>(size + from_size); };
    };
    // Wraps damage to the one entry the book has, so that a case states only the field it sets.
    const auto entry = [](std::function<void(pack::DefinitionSource&, uint32_t)> f) {
        return [f](D& d, B&, uint32_t size) { f(d.entries[0], size); };
    };
    // Offsets that lead past the end are read errors, while an index that can be read but lacks
    // the word only gives not_defined. Sizes shape the window: definition_width 0 leaves 4
    // columns, 37 to 40, and 81 or more is held to columns 1 to 80. definition_lines 20 and 255
    // both give rows 2 to 22, which is 19 text rows and the frame. With 0 lines the row under the
    // top is already the bottom frame, hence 0xCD, the double horizontal line.
    const DefinitionCase cases[] = {
        {"no block", [](D&, B& b, uint32_t) { b.overrides.definitions_offset = 0; }, 0, "", 0, 0, 0, 0},
        {"block at 0xFFFFFFFF", [](D&, B& b, uint32_t) { b.overrides.definitions_offset = all_ones; }, 1, read_error, 0, 0, 0, 0},
        {"block at the file size", block_at(0), 1, read_error, 0, 0, 0, 0},
        {"block past the end", block_at(1000), 1, read_error, 0, 0, 0, 0},
        {"entry_count 0", [](D& d, B&, uint32_t) { d.entry_count = 0; }, 0, not_defined, 0, 0, 0, 0},
        {"entry_count -1", [](D& d, B&, uint32_t) { d.entry_count = -1; }, 0, not_defined, 0, 0, 0, 0},
        {"entry_count past the index", [](D& d, B&, uint32_t) { d.entry_count = 1500; }, 1, read_error, 0, 0, 0, 0},
        {"index at 0", [](D& d, B&, uint32_t) { d.index_offset = 0; }, 0, not_defined, 0, 0, 0, 0},
        {"index at 0xFFFFFFFF", [](D& d, B&, uint32_t) { d.index_offset = all_ones; }, 1, read_error, 0, 0, 0, 0},
        {"index past the end", [](D& d, B&, uint32_t size) { d.index_offset = size; }, 1, read_error, 0, 0, 0, 0},
        {"text at 0xFFFFFFFF", entry([](auto& e, uint32_t) { e.coded_offset = all_ones; }), 1, read_error, 0, 0, 0, 0},
        {"text past the end", entry([](auto& e, uint32_t size) { e.coded_offset = size; }), 1, read_error, 0, 0, 0, 0},
        {"coded_size 0", entry([](auto& e, uint32_t) { e.coded_size = 0; }), 0, "", 31, 11, 45, 14, ' '},
        {"coded_size 2001", entry([](auto& e, uint32_t) { e.coded_size = 2001; }), 0, too_long, 0, 0, 0, 0},
        {"coded_size 0xFFFF", entry([](auto& e, uint32_t) { e.coded_size = 0xFFFF; }), 0, too_long, 0, 0, 0, 0},
        {"definition_lines 0", entry([](auto& e, uint32_t) { e.definition_lines = 0; }), 0, "", 31, 12, 45, 13, '\xCD'},
        {"definition_lines 20", entry([](auto& e, uint32_t) { e.definition_lines = 20; }), 0, "", 31, 2, 45, 22},
        {"definition_lines 255", entry([](auto& e, uint32_t) { e.definition_lines = 255; }), 0, "", 31, 2, 45, 22},
        {"definition_width 0", entry([](auto& e, uint32_t) { e.definition_width = 0; }), 0, "", 37, 11, 40, 14},
        {"definition_width 81", entry([](auto& e, uint32_t) { e.definition_width = 81; }), 0, "", 1, 11, 80, 14},
        {"definition_width 255", entry([](auto& e, uint32_t) { e.definition_width = 255; }), 0, "", 1, 11, 80, 14},
    };
    for (const auto& c : cases)
        expect_definition_outcome(c);
}

TEST(HostileBook, IndexBeyondFifteenHundredEntriesIsReadAsFarAsItFits)
{
    // Both books hold 1501 entries and differ only in where "Modem" stands. As entry 1500 it is
    // found and its window opens at the usual corner; as entry 1501 it is reported as not defined.
    for (int place : {1500, 1501}) {
        pack::BookSource b = book_with_definition();
        auto& entries = b.definitions->entries;
        // Must be a copy: entries refers to the book's own list, which the next line empties.
        const pack::DefinitionSource modem = entries[0];
        entries.clear();
        for (int k = 1; k <= 1501; ++k) {
            pack::DefinitionSource e;
            e.word = k == place ? modem.word : "word" + std::to_string(k);
            e.lines = k == place ? modem.lines : std::vector<std::string>{"x"};
            entries.push_back(e);
        }
        const Outcome out = run_book(bind(b), std::nullopt, {'h', ' '});
        EXPECT_EQ(out.exit_code, 0);
        ASSERT_GE(out.frames.size(), 2u);
        if (place == 1500)
            EXPECT_EQ(out.frames[1].at(31, 11).ch, 201);
        else
            EXPECT_NE(out.row(1, 19).find(not_defined), std::string::npos);
    }
}

TEST(HostileBook, TitleAndMenuValuesOutOfRange)
{
    // Values no builder writes: the title box is drawn as with the first value of each kind,
    // a menu row below the screen moves up, a frame style above 9 draws with that character.
    pack::BookSource b = two_chapters();
    b.header.title_align = 200;
    b.header.title_placement = 200;
    b.header.title_frame_style = 200;
    b.header.menu_row = 250;
    b.header.menu_frame_style = 250;
    b.header.title_frame_fg = 255;
    b.header.menu_text_fg = 255;
    // Leaves the three title fields at their defaults and asks for row 23 directly. Equal menus
    // therefore show that 200 counts as the first value of each kind and that row 250 ends up as
    // 23. The fields set alike in both books are not told apart by the comparison.
    pack::BookSource reference = two_chapters();
    reference.header.menu_row = 23;
    reference.header.menu_frame_style = 250;
    reference.header.title_frame_fg = 255;
    reference.header.menu_text_fg = 255;
    const Outcome out = run_book(bind(b), std::nullopt, {key::enter});
    const Outcome ref = run_book(bind(reference), std::nullopt, {key::enter});
    EXPECT_EQ(out.exit_code, 0);
    ASSERT_GE(out.frames.size(), 2u);
    ASSERT_GE(ref.frames.size(), 2u);
    EXPECT_EQ(out.frames[0], ref.frames[0]); // the menu
    EXPECT_EQ(out.row(1, 1), "line 1");      // Enter opened chapter 1

    // A menu column beyond the screen moves the list in until its right frame is on column 80;
    // its keys work.
    pack::BookSource off_screen = two_chapters();
    // Style 1 gives a single frame, so the corner to look for at column 80 is 191. Frames 0 and 1
    // are the menu before and after Down, and frame 2 is the opened chapter.
    off_screen.header.menu_column = 200;
    off_screen.header.menu_frame_style = 1;
    const Outcome moved = run_book(bind(off_screen), std::nullopt, {key::down, key::enter});
    EXPECT_EQ(moved.exit_code, 0);
    ASSERT_GE(moved.frames.size(), 3u);
    EXPECT_EQ(moved.frames[0].at(80, 8).ch, 191);  // the top right corner of a single frame
    EXPECT_EQ(moved.row(2, 1), "second chapter");
}
