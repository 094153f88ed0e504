// octavo-pack export: the text form exactly (the reader's plain text), the same book from a DOS rebind, the form
// chosen by name, and the EPUB's container as readers expect it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>

#include "pack/commands.h"
#include "pack/export.h"
#include "pack/export_book.h"
#include "pack/reader_file.h"
#include "pack/zip_writer.h"
#include "support/book_fixtures.h"
#include "support/temp_dir.h"

using namespace octavo;
using namespace octavo::pack;
using namespace octavo::testing;

namespace {

BookSource small_book()
{
    BookSource b;
    b.header.title_lines = {"  The Small Book", "for tests", ""};
    b.chapters.push_back(chapter("First", {"A `bold` word and a |lamp| here.", "box \xDA\xC4\xBF", "~|a |b| `c`"}));
    b.chapters.push_back(chapter("Runs", {"#!notes file.txt"}));
    b.chapters.push_back(chapter("Caf\x82", {"|nowhere| to be found", "", "end"}));
    DefinitionsSource d;
    d.window_fg = 15;
    d.window_bg = 2;
    DefinitionSource lamp;
    lamp.word = "Lamp";
    lamp.lines = {"A light.", " #!NOTES,LAMP.TXT"};
    d.entries.push_back(lamp);
    b.definitions = d;
    return b;
}

BoundBook bound(const std::vector<uint8_t>& file, uint64_t offset)
{
    Problems problems;
    BoundBook book = read_bound_book(file, offset, "BOOK", problems);
    EXPECT_TRUE(problems.empty());
    return book;
}

} // namespace

// The reader's --text rendering: markup taken out as print to disk takes it out.
TEST(Export, TextIsTheBookAsTheReaderWritesItAsText)
{
    const std::string expected = "  The Small Book\n"
                                 "for tests\n"
                                 "\n"
                                 "First\n"
                                 "=====\n"
                                 "\n"
                                 "A bold word and a lamp here.\n"
                                 "box \u250C\u2500\u2510\n"
                                 "|a |b| `c`\n"
                                 "\n"
                                 "Runs\n"
                                 "====\n"
                                 "\n"
                                 "This chapter runs a program: notes file.txt\n"
                                 "\n"
                                 "Caf\u00E9\n"
                                 "====\n"
                                 "\n"
                                 "nowhere to be found\n"
                                 "\n"
                                 "end\n"
                                 "\n"
                                 "Definitions\n"
                                 "===========\n"
                                 "\n"
                                 "Lamp\n"
                                 "----\n"
                                 "\n"
                                 "A light.\n"
                                 " #!NOTES,LAMP.TXT\n"
                                 "\n";
    EXPECT_EQ(export_text(bound(bind_book(fake_reader(), small_book()), fake_reader_size)), expected);
}

#ifdef OCTAVO_READER_PATH
TEST(Export, ADosBookReboundGivesTheSameForms)
{
    TempDir dir;
    write_file(dir.file("OLD.EXE"), dos_book(small_book(), 3000));
    std::ostringstream err;
    ASSERT_EQ(run_rebind(dir.file("OLD.EXE"), dir.file("new"), std::nullopt, std::string(OCTAVO_READER_PATH), false,
                         err),
              0)
        << err.str();
    for (const char* name : {"out.txt", "out.html"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(run_export(dir.file("new"), dir.file(name), std::nullopt, err), 0) << err.str();
        const auto made = read_file(dir.file(name));
        const BoundBook book = bound(bind_book(fake_reader(), small_book()), fake_reader_size);
        const std::string want = std::string(name) == "out.txt" ? export_text(book) : export_html(book);
        EXPECT_EQ(std::string(made.begin(), made.end()), want);
    }
}
#endif

#ifdef OCTAVO_READER_PATH
namespace {

// The reader's --text of a book file, its standard error left out.
std::string reader_text(const std::string& book)
{
    std::string out;
    if (FILE* pipe = ::popen((book + " --text 2>/dev/null").c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        ::pclose(pipe);
    }
    return out;
}

} // namespace

// A damaged book is exported as the reader shows it: cut where the reader cuts, and of a
// text that runs past the end of the file the part inside it.
TEST(Export, TextOfADamagedBookIsWhatTheReaderWritesAsText)
{
    std::string error;
    const auto reader = pack::load_reader(OCTAVO_READER_PATH, error);
    ASSERT_TRUE(reader) << error;
    const CodeTable line_ends{line_end, ' ', 'e', 't', 'a', 'o', 'i', 'n', 's', 'h', 'r', 'd', 'l', 'c', 'u'};
    struct Case {
        const char* what;
        std::function<void(BookSource&)> damage;
        // With the file's size: a change of places only, which keeps the size.
        std::function<void(BookSource&, size_t)> place = nullptr;
    };
    const Case cases[] = {
        {"a line of 300 characters", [](BookSource& b) { b.chapters[0].lines[1] = std::string(300, 'x'); }},
        {"a definition of 40 lines", [](BookSource& b) { b.definitions->entries[0].lines = numbered_lines(40); }},
        {"a definition of 65535 coded bytes", [](BookSource& b) { b.definitions->entries[0].coded_size = 65535; }},
        {"the last definition's text past the end of the file",
         [](BookSource& b) { b.definitions->entries.back().coded_offset = 0x7FFFFFFF; }},
        {"a chapter text that runs past the end of the file", [](BookSource& b) { b.chapters[2].text_length = 100; },
         [](BookSource& b, size_t size) { b.chapters[2].text_offset = static_cast<uint32_t>(size - 20); }},
        {"250 chapters that share a text of 65535 line ends",
         [&](BookSource& b) {
             b.chapters.resize(max_chapters, b.chapters[0]);
             for (auto& c : b.chapters) {
                 c.code_table = line_ends;
                 c.coded = std::vector<uint8_t>{};
                 c.text_length = 65535;
             }
             b.chapters[0].coded = std::vector<uint8_t>(65535, 0x00);
         },
         [&](BookSource& b, size_t) {
             for (auto& c : b.chapters)
                 c.text_offset = static_cast<uint32_t>(reader->size() + 13 + book_header_size);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        BookSource book = small_book();
        c.damage(book);
        if (c.place)
            c.place(book, bind_book(*reader, book).size());
        write_file(dir.file("book"), bind_book(*reader, book));
        std::filesystem::permissions(dir.file("book"), std::filesystem::perms::owner_exec,
                                     std::filesystem::perm_options::add);
        std::ostringstream err;
        ASSERT_EQ(run_export(dir.file("book"), dir.file("book.txt"), std::nullopt, err), 0) << err.str();
        const auto exported = read_file(dir.file("book.txt"));
        const std::string shown = reader_text(dir.file("book"));
        EXPECT_GT(shown.size(), 100u);
        EXPECT_EQ(std::string(exported.begin(), exported.end()), shown);
    }
}
#endif

TEST(Export, PageLinksEachDefinedWordAndShowsProgramsAsText)
{
    const std::string page = export_html(bound(bind_book(fake_reader(), small_book()), fake_reader_size));
    EXPECT_NE(page.find("<a class=\"fg15 bg4\" href=\"#definition-1\"> lamp </a>"), std::string::npos);
    EXPECT_NE(page.find("<span class=\"fg15 bg4\"> nowhere </span>"), std::string::npos); // no definition
    EXPECT_NE(page.find("<span class=\"fg14\">bold</span>"), std::string::npos);
    EXPECT_NE(page.find("id=\"definition-1\""), std::string::npos);
    EXPECT_NE(page.find("This chapter runs a program: notes file.txt"), std::string::npos);
    EXPECT_NE(page.find("|a |b| `c`"), std::string::npos); // the literal line as it stands
    EXPECT_EQ(page.find("<script"), std::string::npos);
    EXPECT_EQ(page.find("http://"), std::string::npos);
    EXPECT_EQ(page.find("https://"), std::string::npos);
}

namespace {

// Each run of a line as T[text], E[emphasis] or L[the word in the link colours].
std::string runs_of(std::string_view line)
{
    std::string out;
    for (const ShownRun& run : shown_runs(line)) {
        const char look = run.kind == ShownRun::Kind::word ? 'L' : run.kind == ShownRun::Kind::emphasis ? 'E' : 'T';
        out += look + ("[" + run.text + "]");
    }
    return out;
}

} // namespace

// The cells the screen draws in the link colours: the word's blank after it too where the
// line ends there, and the two blanks of an empty word.
TEST(Export, RunsHaveTheScreensColours)
{
    const std::pair<std::string, std::string> cases[] = {
        {"A `bold` |lamp| here", "T[A ]E[bold]T[ ]L[ lamp ]T[ here]"},
        {"word at end |endw|", "T[word at end ]L[ endw ]"},
        {"  leading blanks |lw|  ", "T[  leading blanks ]L[ lw ]"},
        {"see |a |", "T[see ]L[ a  ]"},
        {"Empty || word.", "T[Empty ]L[  ]T[ word.]"},
        {"end ||", "T[end ]L[  ]"},
        {"`|em|` link", "L[ em ]T[ link]"},
        {"~|a |b|", "T[|a |b|]"},
        {"x | y", "T[x   y]"},
    };
    for (const auto& [line, runs] : cases)
        EXPECT_EQ(runs_of(line), runs) << line;
}

// An empty word opens what the reader opens for it: an entry of no letters, else nothing.
TEST(Export, EmptyWordIsLinkedOnlyToAnEntryOfNoLetters)
{
    for (const bool defined : {false, true}) {
        SCOPED_TRACE(defined);
        BookSource b = small_book();
        b.chapters[0].lines = {"Empty || word."};
        if (defined) {
            DefinitionSource no_letters;
            no_letters.lines = {"no letters"};
            b.definitions->entries.push_back(no_letters);
        }
        const std::string page = export_html(bound(bind_book(fake_reader(), b), fake_reader_size));
        const std::string drawn = defined ? "Empty <a class=\"fg15 bg4\" href=\"#definition-2\">  </a> word."
                                          : "Empty <span class=\"fg15 bg4\">  </span> word.";
        EXPECT_NE(page.find(drawn), std::string::npos);
    }
}

// A DOS or hand-edited index may hold a word twice. Each word links to the entry the reader
// opens: the later one, its bytes compared with a..z folded, among the 1500 it reads.
TEST(Export, WordLinksToTheEntryTheReaderOpens)
{
    std::vector<std::string> words(max_definitions + 1);
    for (size_t k = 0; k < words.size(); ++k)
        words[k] = "w" + std::to_string(k + 1);
    words[2] = words[8] = "Twice";
    words[1] = "lamp", words[5] = "LAMP";
    words[3] = "Caf\x82";                // cafe with e acute
    words[max_definitions] = "w7";       // entry 1501: no reader sees it
    const struct {
        std::string word; // as in the line
        std::string shown;
        int entry;        // 0: a word without a definition
    } cases[] = {
        {"Twice", "Twice", 9},
        {"twICE", "twICE", 9},
        {"Lamp", "Lamp", 6},
        {"caf\x82", "caf\u00E9", 4},
        {"CAF\x90", "CAF\u00C9", 0}, // E acute is not e acute folded
        {"w7", "w7", 7},
    };
    BookSource b = small_book();
    b.definitions->entries.clear();
    for (const std::string& word : words) {
        DefinitionSource d;
        d.word = word;
        d.lines = {"about " + word};
        b.definitions->entries.push_back(d);
    }
    for (const auto& c : cases)
        b.chapters[0].lines.push_back("|" + c.word + "| here");
    Problems problems; // the index is longer than the reader reads
    const BoundBook book = read_bound_book(bind_book(fake_reader(), b), fake_reader_size, "BOOK", problems);
    const std::string page = export_html(book);
    const auto epub = export_epub(book, "2024-01-01T00:00:00Z");
    const std::string stored(epub.begin(), epub.end());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        const std::string text = "> " + c.shown + " </";
        if (c.entry == 0) {
            EXPECT_NE(page.find("<span class=\"fg15 bg4\"" + text + "span>"), std::string::npos);
            EXPECT_NE(stored.find("<span class=\"fg15 bg4\"" + text + "span>"), std::string::npos);
            continue;
        }
        const std::string k = std::to_string(c.entry);
        EXPECT_NE(page.find("href=\"#definition-" + k + "\"" + text + "a>"), std::string::npos);
        EXPECT_NE(stored.find("href=\"definitions.xhtml#definition-" + k + "\"" + text + "a>"), std::string::npos);
    }
}

// The reader draws a background of 8..15 as the colour 8 below it with blinking text (the
// attribute's top bit): the page and the EPUB show the same, the word steady or blinking
// by its own background.
TEST(Export, BackgroundsOf8To15AreDarkWithBlinkingTextAsOnTheScreen)
{
    BookSource b = small_book();
    b.chapters[0].record.text_bg = 15; // its word stays on blue 4
    b.chapters[2].record.link_bg = 12; // a blinking word on steady text
    b.definitions->window_bg = 10;
    const BoundBook book = bound(bind_book(fake_reader(), b), fake_reader_size);
    const std::string page = export_html(book);
    const auto epub = export_epub(book, "2024-01-01T00:00:00Z");
    const std::string stored(epub.begin(), epub.end());
    for (const std::string* form : {&page, &stored}) {
        EXPECT_NE(form->find("<pre class=\"screen fg7 bg7 blink\">A <span class=\"fg14\">bold"), std::string::npos);
        EXPECT_NE(form->find("<span class=\"fg15 bg4 blink\"> nowhere </span>"), std::string::npos);
        EXPECT_NE(form->find("<pre class=\"screen fg15 bg2 blink\">A light."), std::string::npos);
        EXPECT_NE(form->find(".blink,.blink *{animation:blink"), std::string::npos);
        for (const char* bright : {"bg15", "bg12", "bg10", ".bg8{"})
            EXPECT_EQ(form->find(bright), std::string::npos) << bright;
    }
    EXPECT_NE(page.find("<a class=\"fg15 bg4 steady\" href=\"#definition-1\"> lamp </a>"), std::string::npos);
    EXPECT_NE(stored.find("<a class=\"fg15 bg4 steady\" epub:type=\"noteref\""), std::string::npos);
}

TEST(Export, FormFromTheNameOrTheOption)
{
    const struct {
        const char* path;
        std::optional<ExportForm> form;
    } names[] = {
        {"book.html", ExportForm::html}, {"BOOK.HTM", ExportForm::html}, {"a.b/book.epub", ExportForm::epub},
        {"book.txt", ExportForm::text},  {"book", std::nullopt},         {"dir.html/book", std::nullopt},
        {"book.pdf", std::nullopt},
    };
    for (const auto& n : names)
        EXPECT_EQ(export_form_of_extension(n.path), n.form) << n.path;
    EXPECT_EQ(export_form_named("EPUB"), ExportForm::epub);
    EXPECT_EQ(export_form_named("txt"), ExportForm::text);
    EXPECT_EQ(export_form_named("pdf"), std::nullopt);

    TempDir dir;
    write_file(dir.file("book"), dos_book(small_book(), 3000));
    std::ostringstream err;
    EXPECT_EQ(run_export(dir.file("book"), dir.file("out"), std::nullopt, err), 1);
    EXPECT_NE(err.str().find("give --format"), std::string::npos);
    EXPECT_EQ(run_export(dir.file("book"), dir.file("out"), std::string("txt"), err), 0);
    write_file(dir.file("plain"), {'n', 'o'});
    EXPECT_EQ(run_export(dir.file("plain"), dir.file("x.txt"), std::nullopt, err), 1);
    EXPECT_FALSE(std::filesystem::exists(dir.file("x.txt")));
}

TEST(Export, EpubStartsWithItsStoredMimetype)
{
    const auto epub = export_epub(bound(bind_book(fake_reader(), small_book()), fake_reader_size), "2024-01-01T00:00:00Z");
    ASSERT_GT(epub.size(), 60u);
    // The first local header: signature, stored, no extra field, then the name and its text.
    EXPECT_EQ(std::string(epub.begin(), epub.begin() + 4), "PK\x03\x04");
    EXPECT_EQ(epub[8] | (epub[9] << 8), 0);   // stored
    EXPECT_EQ(epub[28] | (epub[29] << 8), 0); // no extra field
    EXPECT_EQ(std::string(epub.begin() + 30, epub.begin() + 38), "mimetype");
    EXPECT_EQ(std::string(epub.begin() + 38, epub.begin() + 58), "application/epub+zip");
    EXPECT_EQ(crc32_of({'1', '2', '3', '4', '5', '6', '7', '8', '9'}), 0xCBF43926u);
}

namespace {

// Each chapter document's title element, as the EPUB stores it (uncompressed).
std::vector<std::string> epub_chapter_titles(const std::vector<uint8_t>& epub)
{
    const std::string text(epub.begin(), epub.end());
    std::vector<std::string> titles;
    for (size_t at = text.find("<section id=\"chapter-"); at != std::string::npos;
         at = text.find("<section id=\"chapter-", at + 1)) {
        const size_t open = text.rfind("<title>", at) + 7;
        titles.push_back(text.substr(open, text.find("</title>", open) - open));
    }
    return titles;
}

} // namespace

// A title of blanks names nothing: the chapter goes by its number in its heading and on
// the contents page of both forms, never by an empty title element or an empty link.
TEST(Export, ChapterOfBlankTitleGoesByItsNumber)
{
    BookSource b = small_book();
    b.chapters[1].record.title = "   ";
    b.chapters[2].record.title = "";
    const BoundBook book = bound(bind_book(fake_reader(), b), fake_reader_size);
    const auto epub = export_epub(book, "2024-01-01T00:00:00Z");
    EXPECT_EQ(epub_chapter_titles(epub), (std::vector<std::string>{"First", "Chapter 2", "Chapter 3"}));
    const std::string text(epub.begin(), epub.end());
    const std::string page = export_html(book);
    for (const int n : {2, 3}) {
        const std::string name = "Chapter " + std::to_string(n);
        SCOPED_TRACE(name);
        EXPECT_NE(text.find("<a href=\"chapter-" + std::to_string(n) + ".xhtml\">" + name + "</a>"), std::string::npos);
        EXPECT_NE(text.find("<section id=\"chapter-" + std::to_string(n) + "\">\n<h2>" + name + "</h2>"),
                  std::string::npos);
        EXPECT_NE(page.find("<a href=\"#chapter-" + std::to_string(n) + "\">" + name + "</a>"), std::string::npos);
        EXPECT_NE(page.find("id=\"chapter-" + std::to_string(n) + "\">\n<h2>" + name + "</h2>"), std::string::npos);
    }
    EXPECT_NE(page.find("<a href=\"#chapter-1\">First</a>"), std::string::npos);
    EXPECT_EQ(page.find("<h2></h2>"), std::string::npos);
    EXPECT_EQ(text.find("<h2></h2>"), std::string::npos);
}

namespace {

// The variable as it was before the test, whatever the test ends in.
class KeptVariable {
public:
    explicit KeptVariable(const char* name) : name_(name)
    {
        if (const char* value = std::getenv(name))
            value_ = value;
    }
    ~KeptVariable()
    {
        if (value_)
            ::setenv(name_, value_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> value_;
};

} // namespace

// SOURCE_DATE_EPOCH dates the EPUB; empty, it is as if unset. A value that is no whole number
// of seconds from 0, or one past the year 9999, is refused with its name and value, never
// read as 1970.
TEST(Export, EpubDateFromSourceDateEpoch)
{
    TempDir dir;
    write_file(dir.file("book"), dos_book(small_book(), 3000));
    const KeptVariable kept("SOURCE_DATE_EPOCH");
    const auto modified = [&] {
        const auto epub = read_file(dir.file("out.epub"));
        const std::string text(epub.begin(), epub.end());
        const std::string mark = "<meta property=\"dcterms:modified\">";
        const size_t at = text.find(mark);
        return at == std::string::npos ? std::string() : text.substr(at + mark.size(), 20);
    };
    char this_year[8];
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    std::strftime(this_year, sizeof this_year, "%Y-", &utc);
    for (const auto& [value, stamp] : {std::pair<std::string, std::string>{"0", "1970-01-01T00:00:00Z"},
                                       {"1700000000", "2023-11-14T22:13:20Z"},
                                       {"", this_year}}) {
        ::setenv("SOURCE_DATE_EPOCH", value.c_str(), 1);
        std::ostringstream err;
        ASSERT_EQ(run_export(dir.file("book"), dir.file("out.epub"), std::nullopt, err), 0) << value << err.str();
        EXPECT_TRUE(modified().starts_with(stamp)) << value << ": " << modified();
    }
    std::filesystem::remove(dir.file("out.epub"));
    for (const auto& [value, why] :
         {std::pair<std::string, std::string>{"abc", "is not a whole number of seconds since 1970-01-01, 0 or more"},
          {"12x", "is not a whole number of seconds since 1970-01-01, 0 or more"},
          {"-5", "is not a whole number of seconds since 1970-01-01, 0 or more"},
          {" 12", "is not a whole number of seconds since 1970-01-01, 0 or more"},
          {"99999999999999999999", "is too large: it lies past the year 9999"},
          {"99999999999999999999x", "is not a whole number of seconds since 1970-01-01, 0 or more"},
          {"253402300800", "lies past the year 9999"}}) {
        ::setenv("SOURCE_DATE_EPOCH", value.c_str(), 1);
        std::ostringstream err;
        EXPECT_EQ(run_export(dir.file("book"), dir.file("out.epub"), std::nullopt, err), 1) << value;
        EXPECT_EQ(err.str(), "octavo-pack: SOURCE_DATE_EPOCH: \"" + value + "\" " + why + "; nothing written\n");
        EXPECT_FALSE(std::filesystem::exists(dir.file("out.epub"))) << value;
    }
}
