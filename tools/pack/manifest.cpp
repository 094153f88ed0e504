// book.toml: every BookHeader and ChapterRecord field by its own name, with defaults.
#include "pack/manifest.h"

#include <array>
#include <map>
#include <set>
#include <sstream>

#include <toml++/toml.h>

#include "pack/definitions_file.h"
#include "pack/font_file.h"
#include "pack/source_text.h"
#include "pack/text_coding.h"
#include "format/decoder.h"
#include "format/definition_records.h"

namespace octavo::pack {

namespace {

// Turns a source directory into a checked book, and a book back into manifest text. load_sources
// parses the manifest and passes its tables to read_book_table, read_chapters and
// read_definitions, which fill one BookSources and add what they find wrong to a shared Problems
// list instead of stopping. A TableReader tracks the keys asked for in a table, so its finish step
// can report the rest. check_sources then measures the loaded sources against the format's limits,
// relying on vectors that load_sources filled in step. The same field tables drive both reading
// and manifest_text, so the two directions use the same key names.
constexpr std::array<const char*, 16> colour_names = {
    "black", "blue", "green", "cyan", "red", "magenta", "brown", "light-grey",
    "dark-grey", "light-blue", "light-green", "light-cyan", "light-red", "light-magenta", "yellow", "white"};
// The position of a name is the byte stored in the record, so "left" is 1 here and in
// placement_names. Reordering would change the meaning of stored books.
constexpr std::array<const char*, 3> align_names = {"centre", "left", "right"};
constexpr std::array<const char*, 4> placement_names = {"centre", "left", "right", "full-width"};

// Decides which TOML types a field accepts and how it is written back. Apart from flag, each kind
// also takes a plain integer from 0 up to the field's max.
enum class Kind { colour, number, flag, align, placement, character };

// One row ties a TOML key to a byte member of Record, so a single loop can read or write a whole
// record without code for each field.
template <class Record>
struct Field {
    const char* name;
    Kind kind;
    // Highest value accepted, inclusive. For the kinds with name lists it must stay below the
    // length of the list, because toml_value indexes the list with any value up to max.
    int max;
    uint8_t Record::*member;
};

using HeaderField = Field<BookHeader>;
// Row order is also the order in which manifest_text writes the keys. Title lines and the two
// program names are texts, not bytes, so they are handled apart from this table.
const HeaderField header_fields[] = {
    {"title_align", Kind::align, 2, &BookHeader::title_align},
    {"title_frame_style", Kind::number, 9, &BookHeader::title_frame_style},
    {"title_placement", Kind::placement, 3, &BookHeader::title_placement},
    {"title_frame_fg", Kind::colour, 15, &BookHeader::title_frame_fg},
    {"title_frame_bg", Kind::colour, 15, &BookHeader::title_frame_bg},
    {"shadow_fg", Kind::colour, 15, &BookHeader::shadow_fg},
    {"title_text_fg", Kind::colour, 15, &BookHeader::title_text_fg},
    {"title_text_bg", Kind::colour, 15, &BookHeader::title_text_bg},
    {"screen_fg", Kind::colour, 15, &BookHeader::screen_fg},
    {"screen_bg", Kind::colour, 15, &BookHeader::screen_bg},
    {"screen_fill_char", Kind::character, 255, &BookHeader::screen_fill_char},
    {"bottom_fg", Kind::colour, 15, &BookHeader::bottom_fg},
    {"bottom_bg", Kind::colour, 15, &BookHeader::bottom_bg},
    {"help_fg", Kind::colour, 15, &BookHeader::help_fg},
    {"help_bg", Kind::colour, 15, &BookHeader::help_bg},
    {"menu_column", Kind::number, 80, &BookHeader::menu_column},
    {"menu_row", Kind::number, 25, &BookHeader::menu_row},
    {"menu_frame_style", Kind::number, 4, &BookHeader::menu_frame_style},
    {"menu_frame_fg", Kind::colour, 15, &BookHeader::menu_frame_fg},
    {"menu_frame_bg", Kind::colour, 15, &BookHeader::menu_frame_bg},
    {"menu_text_fg", Kind::colour, 15, &BookHeader::menu_text_fg},
    {"menu_text_bg", Kind::colour, 15, &BookHeader::menu_text_bg},
    {"menu_bar_fg", Kind::colour, 15, &BookHeader::menu_bar_fg},
    {"menu_bar_bg", Kind::colour, 15, &BookHeader::menu_bar_bg},
    {"menu_hotkey_fg", Kind::colour, 15, &BookHeader::menu_hotkey_fg},
};

using ChapterField = Field<ChapterRecord>;
// Used for both [chapter_defaults] and [[chapter]], so a row added here becomes settable in both
// places at once. The title and file keys are read separately and belong only to a single chapter.
const ChapterField chapter_fields[] = {
    {"print_enabled", Kind::flag, 1, &ChapterRecord::print_enabled},
    {"positions_enabled", Kind::flag, 1, &ChapterRecord::positions_enabled},
    {"text_fg", Kind::colour, 15, &ChapterRecord::text_fg},
    {"text_bg", Kind::colour, 15, &ChapterRecord::text_bg},
    {"emphasis_fg", Kind::colour, 15, &ChapterRecord::emphasis_fg},
    {"link_fg", Kind::colour, 15, &ChapterRecord::link_fg},
    {"link_bg", Kind::colour, 15, &ChapterRecord::link_bg},
    {"status_fg", Kind::colour, 15, &ChapterRecord::status_fg},
    {"status_bg", Kind::colour, 15, &ChapterRecord::status_bg},
};

// A pleasant scheme: blue pages, yellow emphasis, cyan links, a shadowed title box.
BookHeader default_header()
{
    // The title lines and program names are not assigned here; they keep what BookHeader's own
    // construction gives them.
    BookHeader h;
    h.title_align = 0;
    h.title_frame_style = 7;
    h.title_placement = 0;
    // Colours are indexes into colour_names: 14 is yellow and 1 is blue.
    h.title_frame_fg = 14, h.title_frame_bg = 1;
    h.shadow_fg = 8;
    h.title_text_fg = 15, h.title_text_bg = 1;
    // The fill character is a code page 437 code; 176 is the light shade block.
    h.screen_fg = 1, h.screen_bg = 0, h.screen_fill_char = 176;
    h.bottom_fg = 0, h.bottom_bg = 3;
    h.help_fg = 15, h.help_bg = 3;
    h.menu_column = 0, h.menu_row = 0, h.menu_frame_style = 1;
    h.menu_frame_fg = 15, h.menu_frame_bg = 1;
    h.menu_text_fg = 7, h.menu_text_bg = 1;
    h.menu_bar_fg = 0, h.menu_bar_bg = 3;
    h.menu_hotkey_fg = 14;
    return h;
}

// Starting point for chapters before [chapter_defaults] is applied. Both switches are on, and text
// is light grey (7) on blue (1).
ChapterRecord default_chapter()
{
    ChapterRecord c;
    c.print_enabled = 1;
    c.positions_enabled = 1;
    c.text_fg = 7, c.text_bg = 1;
    c.emphasis_fg = 14;
    c.link_fg = 0, c.link_bg = 3;
    c.status_fg = 0, c.status_bg = 7;
    return c;
}

// Used when [definitions] leaves out its window colours: white on green.
constexpr uint8_t default_window_fg = 15, default_window_bg = 2;

size_t line_of(const toml::node& node) { return node.source().begin.line; }

// Reads the known keys of one manifest table and reports the others.
class TableReader {
public:
    // Table, file name and problem list are held by reference and must outlive the reader; only
    // the section name is its own copy.
    TableReader(const toml::table& table, std::string section, const std::string& file, Problems& problems)
        : table_(table), section_(std::move(section)), file_(file), problems_(problems)
    {
    }

    // Marks the key as known even if the table lacks it. Looking a key up in the table directly
    // would make finish report it as unknown.
    const toml::node* get(std::string_view key)
    {
        known_.insert(std::string(key));
        return table_.get(key);
    }

    // Places the message at the line of the offending value, with the key in front of the text.
    void fail(const toml::node& node, std::string_view key, const std::string& message)
    {
        problems_.add(place_in(file_, line_of(node)), std::string(key) + ": " + message);
    }

    // A missing or invalid value leaves out untouched, so the caller must put the default there
    // first. Invalid ones are reported, missing ones are not.
    void small_value(std::string_view key, Kind kind, int max, uint8_t& out)
    {
        const auto* node = get(key);
        if (!node)
            return;
        if (auto value = small_value_of(*node, key, kind, max))
            out = *value;
    }

    // Like small_value, this keeps the earlier content of out when the key is absent or its text
    // is refused.
    void text(std::string_view key, std::string& out, size_t capacity)
    {
        const auto* node = get(key);
        if (!node)
            return;
        if (auto value = text_of(*node, key, capacity))
            out = *value;
    }

    // Also takes nodes that are not direct members of the table, such as the items of title_lines;
    // key then serves only for the message.
    std::optional<std::string> text_of(const toml::node& node, std::string_view key, size_t capacity)
    {
        const auto s = node.value<std::string>();
        if (!node.is_string() || !s) {
            fail(node, key, "must be a text in quotes");
            return std::nullopt;
        }
        std::string error;
        auto converted = cp437_text(*s, error);
        if (!converted) {
            fail(node, key, error);
            return std::nullopt;
        }
        // Capacity is measured after conversion to code page 437, where a character takes one
        // byte. An "é" counts as one here, though it has two bytes in the UTF-8 manifest.
        if (converted->size() > capacity) {
            fail(node, key, "is " + std::to_string(converted->size()) + " characters long (at most " +
                                std::to_string(capacity) + ")");
            return std::nullopt;
        }
        return converted;
    }

    // An empty result means either that the key is absent or that its value was refused; only the
    // second has been reported by then. The name is not converted to code page 437, since it goes
    // to the file system and not into the book.
    std::optional<std::string> path(std::string_view key)
    {
        const auto* node = get(key);
        if (!node)
            return std::nullopt;
        const auto s = node->value<std::string>();
        if (!node->is_string() || !s || s->empty()) {
            fail(*node, key, "must be a file name in quotes");
            return std::nullopt;
        }
        return s;
    }

    // Call this last, after every key the section supports has been asked for; a key not yet
    // requested is reported as unknown.
    void finish()
    {
        for (const auto& [key, node] : table_) {
            if (!known_.count(std::string(key.str())))
                problems_.add(place_in(file_, key.source().begin.line),
                              "unknown field \"" + std::string(key.str()) + "\" in " + section_);
        }
    }

private:
    // Tries the flag first, then an integer, then the names that suit the kind. Each path that
    // returns nothing has reported one problem.
    std::optional<uint8_t> small_value_of(const toml::node& node, std::string_view key, Kind kind, int max)
    {
        if (kind == Kind::flag) {
            // The exact form accepts only a real TOML boolean; the plain value call would also
            // convert an integer such as 1.
            if (auto b = node.value_exact<bool>())
                return static_cast<uint8_t>(*b);
            fail(node, key, "must be true or false");
            return std::nullopt;
        }
        if (node.is_integer()) {
            const int64_t v = *node.value<int64_t>();
            // The range is checked while the number is still 64 bits wide. Narrowed first, 256
            // would become 0 and pass.
            if (v < 0 || v > max) {
                fail(node, key, "must be 0.." + std::to_string(max) + ", not " + std::to_string(v));
                return std::nullopt;
            }
            return static_cast<uint8_t>(v);
        }
        if (node.is_string()) {
            const std::string s = *node.value<std::string>();
            if (kind == Kind::colour) {
                if (auto c = colour_number(s))
                    return c;
                fail(node, key, "unknown colour \"" + s + "\" (black, blue, green, cyan, red, magenta, brown, "
                                "light-grey, dark-grey, light-blue, light-green, light-cyan, light-red, "
                                "light-magenta, yellow, white, or 0..15)");
                return std::nullopt;
            }
            if (kind == Kind::align || kind == Kind::placement) {
                // The American spelling is accepted for both alignment and placement, but messages
                // list only "centre".
                const std::string name = s == "center" ? "centre" : s;
                const auto& names = kind == Kind::align
                                        ? std::vector<const char*>(align_names.begin(), align_names.end())
                                        : std::vector<const char*>(placement_names.begin(), placement_names.end());
                // The index of the match is the stored value: "right" gives 2.
                for (size_t i = 0; i < names.size(); ++i)
                    if (name == names[i])
                        return static_cast<uint8_t>(i);
                std::string all;
                for (const auto* n : names)
                    all += std::string(all.empty() ? "" : ", ") + n;
                fail(node, key, "must be one of " + all + " (or 0.." + std::to_string(max) + "), not \"" + s + "\"");
                return std::nullopt;
            }
            // Quoted and bare digits differ: "5" stores the code of that character, 53, while 5
            // without quotes stores code 5.
            if (kind == Kind::character) {
                std::string error;
                const auto converted = cp437_text(s, error);
                if (converted && converted->size() == 1)
                    return static_cast<uint8_t>((*converted)[0]);
                fail(node, key, converted ? "must be one character or a code 0..255" : error);
                return std::nullopt;
            }
        }
        // Reached by types that fit no case above, such as a float or a date, and by a string
        // given for a plain number.
        fail(node, key, kind == Kind::colour ? "must be a colour name or 0..15" : "must be a number 0.." + std::to_string(max));
        return std::nullopt;
    }

    const toml::table& table_;
    std::string section_;
    const std::string& file_;
    Problems& problems_;
    std::set<std::string> known_;
};

// Overwrites only the fields present in the table, which lets chapter settings be layered over
// defaults.
void read_chapter_fields(TableReader& reader, ChapterRecord& record)
{
    for (const auto& f : chapter_fields)
        reader.small_value(f.name, f.kind, f.max, record.*f.member);
}

// A missing table is not an error here and returns null silently; a key of another type, such as
// book = 5, is reported and also returns null. Callers that require the table must say so
// themselves.
const toml::table* sub_table(const toml::table& root, std::string_view key, const std::string& file,
                             Problems& problems)
{
    const auto* node = root.get(key);
    if (!node)
        return nullptr;
    if (!node->is_table()) {
        problems.add(place_in(file, line_of(*node)), "\"" + std::string(key) + "\" must be a table [" +
                                                         std::string(key) + "]");
        return nullptr;
    }
    return node->as_table();
}

// The ok flag separates an unreadable file from an empty one, as both return an empty vector.
std::vector<uint8_t> read_bytes(const std::string& path, bool& ok)
{
    const auto content = read_whole_file(path);
    ok = content.has_value();
    return content ? std::vector<uint8_t>(content->begin(), content->end()) : std::vector<uint8_t>{};
}

// Without a [book] table the default header stands and nothing is reported.
void read_book_table(const toml::table& root, const std::filesystem::path& dir, BookSources& out, Problems& problems)
{
    const std::string& file = out.manifest_file;
    auto& header = out.book.header;
    header = default_header();
    const auto* book = sub_table(root, "book", file, problems);
    if (!book)
        return;
    TableReader reader(*book, "[book]", file, problems);
    if (const auto* node = reader.get("title_lines")) {
        const auto* lines = node->as_array();
        // A list of more than three is refused as a whole, which also keeps the index below within
        // the three title lines.
        if (!lines || lines->size() > 3) {
            reader.fail(*node, "title_lines", "must be a list of up to three texts");
        } else {
            // Each text is judged alone: a refused one leaves its own line unchanged while the
            // others are still stored. A shorter list leaves the remaining lines as they were.
            for (size_t i = 0; i < lines->size(); ++i)
                if (auto text = reader.text_of((*lines)[i], "title_lines", 70))
                    header.title_lines[i] = *text;
        }
    }
    for (const auto& f : header_fields)
        reader.small_value(f.name, f.kind, f.max, header.*f.member);
    reader.text("startup_program", header.startup_program, 70);
    reader.text("exit_program", header.exit_program, 70);
    if (auto font = reader.path("font")) {
        // A relative name is taken from the manifest's directory, not from the current one; an
        // absolute name replaces dir altogether.
        const std::string font_path = (dir / *font).string();
        bool ok = false;
        const auto bytes = read_bytes(font_path, ok);
        std::string error;
        // These problems carry the font's path instead of a manifest line, because the fault lies
        // in that file. The book's font is set only when the patterns were extracted.
        if (!ok)
            problems.add(font_path, "cannot read the font file");
        else if (auto patterns = font_patterns(bytes, error))
            out.book.font = std::move(*patterns);
        else
            problems.add(font_path, error);
    }
    reader.finish();
}

// Settings come in three layers: built-in values, then [chapter_defaults], then the chapter's own
// keys. With text_fg = "white" in the defaults, a chapter that does not name text_fg gets 15
// instead of the built-in 7.
void read_chapters(const toml::table& root, const std::filesystem::path& dir, BookSources& out, Problems& problems)
{
    const std::string& file = out.manifest_file;
    ChapterRecord defaults = default_chapter();
    if (const auto* table = sub_table(root, "chapter_defaults", file, problems)) {
        TableReader reader(*table, "[chapter_defaults]", file, problems);
        read_chapter_fields(reader, defaults);
        // Title and file were not asked for, so either one in [chapter_defaults] is reported as an
        // unknown field.
        reader.finish();
    }
    const auto* node = root.get("chapter");
    // A single-bracket [chapter] is a table, not an array, so it ends up in the same message as
    // having no chapter.
    const auto* list = node ? node->as_array() : nullptr;
    if (!list || list->empty()) {
        problems.add(file, "the book needs at least one [[chapter]]");
        return;
    }
    for (const auto& item : *list) {
        const auto* table = item.as_table();
        if (!table) {
            problems.add(place_in(file, line_of(item)), "each chapter must be a [[chapter]] table");
            continue;
        }
        ChapterSource chapter;
        // Copied before the chapter's own keys are read, so that absent keys inherit. The title is
        // read with a limit of 50 characters.
        chapter.record = defaults;
        TableReader reader(*table, "[[chapter]]", file, problems);
        reader.text("title", chapter.record.title, 50);
        read_chapter_fields(reader, chapter.record);
        std::string text_file;
        if (auto name = reader.path("file")) {
            text_file = (dir / *name).string();
            if (auto content = read_whole_file(text_file))
                chapter.lines = text_lines(*content, text_file, problems);
            else
                problems.add(text_file, "cannot read the chapter's text file");
        } else {
            problems.add(place_in(file, line_of(item)), "the chapter needs a text file: file = \"...\"");
        }
        reader.finish();
        // The chapter is kept even if its text could not be read. These three vectors must grow
        // together, since check_sources uses one index for the chapter, its file and its manifest
        // line; an item that is not a table is added to none of them.
        out.book.chapters.push_back(std::move(chapter));
        out.chapter_files.push_back(text_file);
        out.chapter_manifest_lines.push_back(line_of(item));
    }
}

// Without the section, the book's definitions stay unset. With it they are set even if the file
// fails to load, which check_sources treats differently from having none.
void read_definitions(const toml::table& root, const std::filesystem::path& dir, BookSources& out,
                      Problems& problems)
{
    const auto* table = sub_table(root, "definitions", out.manifest_file, problems);
    if (!table)
        return;
    TableReader reader(*table, "[definitions]", out.manifest_file, problems);
    DefinitionsSource defs;
    defs.window_fg = default_window_fg;
    defs.window_bg = default_window_bg;
    reader.small_value("window_fg", Kind::colour, 15, defs.window_fg);
    reader.small_value("window_bg", Kind::colour, 15, defs.window_bg);
    if (auto name = reader.path("file")) {
        out.definitions_file = (dir / *name).string();
        if (auto content = read_whole_file(out.definitions_file)) {
            const auto lines = text_lines(*content, out.definitions_file, problems);
            auto parsed = parse_definitions(lines, out.definitions_file, problems);
            defs.entries = std::move(parsed.entries);
            // Heading lines are kept beside the book, not in it: they serve only to place problems
            // in the definitions file.
            out.definition_heading_lines = std::move(parsed.heading_lines);
        } else {
            problems.add(out.definitions_file, "cannot read the definitions file");
        }
    } else {
        // The lookup cannot return null at this point, because sub_table has already found the
        // key.
        problems.add(place_in(out.manifest_file, line_of(*root.get("definitions"))),
                     "[definitions] needs its file: file = \"...\"");
    }
    reader.finish();
    out.book.definitions = std::move(defs);
}

// Makes definition words match regardless of case for a to z only. Code page 437 letters above 127
// stay as they are, independent of the locale.
std::string upper_ascii(std::string s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return s;
}

void check_chapter(const ChapterSource& chapter, const std::string& file, Problems& problems,
                   const std::set<std::string>& defined, bool have_definitions)
{
    if (chapter.lines.size() > static_cast<size_t>(max_chapter_lines))
        problems.add(place_in(file, max_chapter_lines + 1),
                     "the chapter has " + std::to_string(chapter.lines.size()) + " lines (at most 790)");
    for (size_t i = 0; i < chapter.lines.size(); ++i) {
        const auto& line = chapter.lines[i];
        if (line.size() > max_line_length)
            problems.add(place_in(file, i + 1),
                         "the line is " + std::to_string(line.size()) + " characters long (at most 81)");
        if (line.find("~|") != std::string::npos)
            continue; // a literal line has no hypertext word
        // Only the first pair of bars counts. In "see |ink| now" the bars are at 4 and 8, so the
        // word is the 3 characters from 5: "ink". A lone bar makes no word.
        const size_t p1 = line.find('|');
        const size_t p2 = p1 == std::string::npos ? p1 : line.find('|', p1 + 1);
        if (p2 == std::string::npos)
            continue;
        const std::string word = line.substr(p1 + 1, p2 - p1 - 1);
        // An overlong word is warned about once and not looked up as well. These are warnings, not
        // problems, unlike the size limits.
        if (word.size() > 30)
            problems.warn(place_in(file, i + 1), "the word between the bars is longer than 30 characters: "
                                                 "the reader shows no link");
        else if (have_definitions && !defined.count(upper_ascii(word)))
            problems.warn(place_in(file, i + 1), "|" + utf8_text(word) + "| has no definition");
    }
    // The code table is chosen from this chapter's lines alone, so the size does not depend on
    // other chapters. The limit applies to the coded bytes, and the message names no line because
    // the total belongs to the whole text.
    const size_t coded = encode_text(chapter.lines, choose_code_table(chapter.lines)).size();
    if (coded > max_text_length)
        problems.add(file, "the chapter's coded text is " + std::to_string(coded) + " bytes (at most 50000)");
}

// The caller must make sure that definitions are set, since the optional is dereferenced at once.
void check_definitions(const BookSources& sources, Problems& problems)
{
    const auto& defs = *sources.book.definitions;
    const std::string& file = sources.definitions_file;
    if (defs.entries.size() > static_cast<size_t>(max_definitions))
        problems.add(file, std::to_string(defs.entries.size()) + " definitions (at most 1500)");
    // Byte counts are summed over all entries first, because one code table serves all
    // definitions. Editing one entry can therefore change the coded size of another.
    ByteCounts counts;
    for (const auto& e : defs.entries)
        counts.add(e.lines);
    const auto table = choose_code_table(counts);
    std::map<std::string, size_t> first_heading;
    for (size_t k = 0; k < defs.entries.size(); ++k) {
        const auto& e = defs.entries[k];
        const size_t heading = k < sources.definition_heading_lines.size() ? sources.definition_heading_lines[k] : 0;
        const auto at = [&](size_t offset) { return place_in(file, heading + offset); };
        if (e.word.size() > 30)
            problems.add(at(0), "the word is " + std::to_string(e.word.size()) + " characters long (at most 30)");
        if (e.word.find('|') != std::string::npos)
            problems.add(at(0), "a word cannot hold a bar \"|\"");
        // Emplace keeps the existing entry, so a third "INK" still refers to the line of the first
        // "Ink".
        const auto [it, fresh] = first_heading.emplace(upper_ascii(e.word), heading);
        if (!fresh)
            problems.add(at(0), "\"" + utf8_text(e.word) + "\" is defined twice (first at line " +
                                    std::to_string(it->second) + ")");
        if (e.lines.size() > static_cast<size_t>(max_definition_lines))
            problems.add(at(0), "the definition has " + std::to_string(e.lines.size()) + " lines (at most 19)");
        for (size_t i = 0; i < e.lines.size(); ++i)
            if (e.lines[i].size() > static_cast<size_t>(max_definition_width))
                problems.add(at(i + 1), "the line is " + std::to_string(e.lines[i].size()) +
                                            " characters long (at most 80 in a definition)");
        const size_t coded = encode_text(e.lines, table).size();
        if (coded > max_definition_coded_size)
            problems.add(at(0), "the definition's coded text is " + std::to_string(coded) + " bytes (at most 2000)");
    }
}

// Converts to UTF-8 first, as TOML requires, then escapes quotes and backslashes. A path such as
// A\B is written as "A\\B" and reads back unchanged.
std::string toml_string(const std::string& cp437)
{
    std::string out = "\"";
    for (char ch : utf8_text(cp437)) {
        if (ch == '"' || ch == '\\')
            out.push_back('\\');
        out.push_back(ch);
    }
    return out + "\"";
}

// Writes names where the kind has them, in the spelling that small_value_of reads back.
std::string toml_value(Kind kind, uint8_t value, int max)
{
    // Must come before the switch: a value past max has no name, and indexing the list with it
    // would read beyond the end.
    if (value > max)
        return std::to_string(value);
    switch (kind) {
    case Kind::colour: return std::string("\"") + colour_names[value] + "\"";
    case Kind::flag: return value ? "true" : "false";
    case Kind::align: return std::string("\"") + align_names[value] + "\"";
    case Kind::placement: return std::string("\"") + placement_names[value] + "\"";
    case Kind::character:
        // Space, control codes, 127 and the line end code are written as numbers, which the reader
        // takes as character codes; others appear as the character itself.
        if (value > 32 && value != line_end && value != 127)
            return toml_string(std::string(1, static_cast<char>(value)));
        return std::to_string(value);
    case Kind::number: break;
    }
    return std::to_string(value);
}

} // namespace

// Accepts both spellings of grey, so "light-gray" becomes "light-grey" and gives 7. Matching is
// case-sensitive, and a number in quotes is not a name.
std::optional<uint8_t> colour_number(std::string_view name)
{
    std::string n(name);
    // The loop ends because the replacement no longer contains the text searched for.
    for (auto pos = n.find("gray"); pos != std::string::npos; pos = n.find("gray"))
        n.replace(pos, 4, "grey");
    for (size_t i = 0; i < colour_names.size(); ++i)
        if (n == colour_names[i])
            return static_cast<uint8_t>(i);
    return std::nullopt;
}

// Inverse of colour_number for 0 to 15; higher values come back as decimal digits.
std::string colour_name(uint8_t colour) { return colour < 16 ? colour_names[colour] : std::to_string(colour); }

// Only an unreadable or unparsable manifest ends loading early. Otherwise reading goes on past
// problems, so one run can report many; the caller must look at problems before using the result.
BookSources load_sources(const std::filesystem::path& dir, Problems& problems)
{
    BookSources out;
    out.manifest_file = (dir / manifest_name).string();
    // Set before the early returns, so even a failed load hands back a header with defined
    // colours.
    out.book.header = default_header();
    const auto content = read_whole_file(out.manifest_file);
    if (!content) {
        problems.add(out.manifest_file, "cannot read the manifest");
        return out;
    }
    toml::table root;
    try {
        root = toml::parse(*content, out.manifest_file);
    } catch (const toml::parse_error& e) {
        problems.add(place_in(out.manifest_file, e.source().begin.line), std::string(e.description()));
        return out;
    }
    // Catches misspelt section names, which the readers below would simply treat as absent.
    for (const auto& [key, node] : root) {
        const auto k = key.str();
        if (k != "book" && k != "chapter_defaults" && k != "chapter" && k != "definitions")
            problems.add(place_in(out.manifest_file, key.source().begin.line),
                         "unknown section \"" + std::string(k) + "\"");
    }
    read_book_table(root, dir, out, problems);
    read_chapters(root, dir, out, problems);
    read_definitions(root, dir, out, problems);
    // A single-chapter book opens its chapter at once: it has no title screen or menu.
    if (const auto* book = root.get("book"); book && book->is_table() && out.book.chapters.size() == 1) {
        for (const auto& [key, node] : *book->as_table())
            if (key.str() != "font") {
                problems.warn(place_in(out.manifest_file, key.source().begin.line),
                              "a book of one chapter has no title screen or menu: \"" + std::string(key.str()) +
                                  "\" is not used");
            }
    }
    return out;
}

// Expects sources whose chapter vectors have equal length, as load_sources leaves them.
void check_sources(const BookSources& sources, Problems& problems)
{
    const auto& book = sources.book;
    if (book.chapters.size() > static_cast<size_t>(max_chapters))
        problems.add(place_in(sources.manifest_file, sources.chapter_manifest_lines[max_chapters]),
                     std::to_string(book.chapters.size()) + " chapters (at most 250)");
    // Collected before the chapters are checked, and in upper case to match the lookup in
    // check_chapter. Whether definitions exist is passed separately: without them no word is
    // reported as undefined, while an empty set makes each linked word warn.
    std::set<std::string> defined;
    if (book.definitions) {
        for (const auto& e : book.definitions->entries)
            defined.insert(upper_ascii(e.word));
        check_definitions(sources, problems);
    }
    for (size_t i = 0; i < book.chapters.size(); ++i)
        check_chapter(book.chapters[i], sources.chapter_files[i], problems, defined, book.definitions.has_value());
}

// Chapter_files must hold a name for each chapter, in the same order. An empty font_file means
// that no font key is written.
std::string manifest_text(const BookSource& book, const std::vector<std::string>& chapter_files,
                          const std::string& definitions_file, const std::string& font_file)
{
    std::ostringstream s;
    s << "# The book's manifest: read by octavo-pack build.\n\n[book]\n";
    // For a single chapter these keys are left out, because load_sources would warn about each of
    // them as unused.
    if (book.chapters.size() != 1) {
        s << "title_lines = [" << toml_string(book.header.title_lines[0]) << ", "
          << toml_string(book.header.title_lines[1]) << ", " << toml_string(book.header.title_lines[2]) << "]\n";
        for (const auto& f : header_fields)
            s << f.name << " = " << toml_value(f.kind, book.header.*f.member, f.max) << "\n";
        s << "startup_program = " << toml_string(book.header.startup_program) << "\n";
        s << "exit_program = " << toml_string(book.header.exit_program) << "\n";
    }
    // Must be written before the first [[chapter]]: in TOML a key belongs to the table header last
    // opened.
    if (!font_file.empty())
        s << "font = " << toml_string(font_file) << "\n";
    for (size_t i = 0; i < book.chapters.size(); ++i) {
        const auto& r = book.chapters[i].record;
        s << "\n[[chapter]]\ntitle = " << toml_string(r.title) << "\nfile = " << toml_string(chapter_files[i]) << "\n";
        // Each chapter lists its fields in full, so the output needs no [chapter_defaults].
        for (const auto& f : chapter_fields)
            s << f.name << " = " << toml_value(f.kind, r.*f.member, f.max) << "\n";
    }
    if (book.definitions) {
        s << "\n[definitions]\nfile = " << toml_string(definitions_file) << "\n";
        s << "window_fg = " << toml_value(Kind::colour, book.definitions->window_fg, 15) << "\n";
        s << "window_bg = " << toml_value(Kind::colour, book.definitions->window_bg, 15) << "\n";
    }
    return s.str();
}

} // namespace octavo::pack
