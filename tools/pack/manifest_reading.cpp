// Reading book.toml: every BookHeader and ChapterRecord field by its own name, with defaults.
#include "pack/sources.h"

#include <algorithm>
#include <set>

#include <toml++/toml.h>

#include "pack/colours.h"
#include "pack/definitions_file.h"
#include "pack/font_file.h"
#include "pack/manifest_fields.h"
#include "pack/manifest_syntax.h"
#include "pack/source_file.h"
#include "pack/source_text.h"

namespace octavo::pack {

namespace {


// Turns the manifest and the files it names into one BookSources, gathering problems as it goes;
// only a manifest that cannot be read or parsed ends the work early. load_sources parses the TOML
// and hands its root to the book, chapter and definitions readers in turn. Each wraps its table in
// a TableReader, which converts values, remembers the keys it was asked for and, in finish(),
// reports the rest. A value that is absent or refused leaves the record as it was, so defaults
// must be in place before a field is read. One character tally serves all the texts and is
// reported at the end.
size_t line_of(const toml::node& node) { return node.source().begin.line; }

std::string place_of(const std::string& file, const toml::source_region& where)
{
    return place_in(file, where.begin.line, where.begin.column);
}

// The column of a text's first character where the source writes the text as it is, in
// quotes on one line: each next character of the text then stands in the next column (the
// parser's columns count characters, as ours do). Nothing for a text that an escape such
// as \u00E9 writes otherwise, or that spans lines: a column counted in the text would point
// elsewhere in the source. Each escape is longer than the character it stands for, so the
// text and its two quotes fill the source exactly when it has none.
std::optional<size_t> first_character_column(const toml::node& node, std::string_view text)
{
    const auto& where = node.source();
    // Counts characters, not bytes: UTF-8 continuation bytes have the top bits 10 and are passed
    // over. "Café" is five bytes but four characters, so written plainly it fills 4 + 2 = 6
    // columns with its quotes.
    const auto characters = static_cast<size_t>(
        std::count_if(text.begin(), text.end(), [](char ch) { return (static_cast<uint8_t>(ch) & 0xC0) != 0x80; }));
    if (where.begin.line != where.end.line || where.end.column - where.begin.column != characters + 2)
        return std::nullopt;
    // The node starts at its opening quote, so the text itself begins one column further on.
    return where.begin.column + 1;
}

// Edits (an insertion, a deletion, a change, or two neighbours swapped) from a to b.
size_t edit_distance(std::string_view a, std::string_view b)
{
    // d[i][j] is the cost of turning the first i bytes of a into the first j bytes of b. Row and
    // column 0 stand for an empty text, hence the extra one in each size and the plain counts they
    // are filled with.
    std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
    for (size_t i = 0; i <= a.size(); ++i)
        d[i][0] = i;
    for (size_t j = 0; j <= b.size(); ++j)
        d[0][j] = j;
    for (size_t i = 1; i <= a.size(); ++i)
        for (size_t j = 1; j <= b.size(); ++j) {
            // The three ways to reach this cell: drop a byte of a, insert a byte of b, or match
            // the two, which costs 1 only when they differ.
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] != b[j - 1])});
            // Two neighbours swapped count as one edit, not two: "tilte" is at distance 1 from
            // "title". The cell two back in both directions is needed, hence the guard on i and j.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[a.size()][b.size()];
}

// The known name that `name` is near enough to be a slip for, or nothing.
std::string meant_name(std::string_view name, const std::set<std::string>& known)
{
    std::string best;
    // Starting at 3 with a strict comparison lets through a distance of 2 at most. On a tie the
    // name that comes first in the set's order stays.
    size_t best_distance = 3;
    for (const auto& k : known) {
        const size_t d = edit_distance(name, k);
        // The distance may be at most a third of the longer name, so short names are not matched
        // to unrelated ones: "fnt" for "font" passes (1 * 3 <= 4), while two edits need a name of
        // at least six bytes.
        if (d < best_distance && d * 3 <= std::max(name.size(), k.size())) {
            best = k;
            best_distance = d;
        }
    }
    return best;
}

// "; did you mean \"title\"?" for the nearest known name, when one is near enough to be a slip.
std::string did_you_mean(std::string_view name, const std::set<std::string>& known)
{
    const std::string meant = meant_name(name, known);
    return meant.empty() ? "" : "; did you mean \"" + meant + "\"?";
}

// The text of line `number` (from 1) of `content`, without its line end.
std::string_view line_of_text(std::string_view content, size_t number)
{
    // Drops number - 1 whole lines from the front of the view. A number past the last line gives
    // an empty view, and the result points into content, so it lives no longer than that.
    for (size_t n = 1; n < number; ++n) {
        const size_t end = content.find('\n');
        if (end == std::string_view::npos)
            return {};
        content.remove_prefix(end + 1);
    }
    auto line = content.substr(0, content.find('\n'));
    if (line.ends_with('\r'))
        line.remove_suffix(1);
    return line;
}

// A file that the manifest names, and where it names it.
struct NamedFile {
    std::string path;       // the directory joined with the name
    std::string named_at;   // "book.toml:7:8"
};

// The file's content, or a problem at the file that says why and which line asked for it.
std::optional<std::string> read_named(const NamedFile& file, const SourceKind& kind, Problems& problems)
{
    std::string error;
    auto content = read_source(file.path, kind, error);
    // The problem stands at the file that failed, not at the manifest, so the place in the
    // manifest that asked for it goes into the message.
    if (!content)
        problems.add(file.path, std::string("cannot read the ") + kind.name + ": " + error + " (named at " +
                                    file.named_at + ")");
    return content;
}

// Reads the known keys of one manifest table and reports the others.
class TableReader {
public:
    // The table, the file name and the problem list are held by reference and must outlive the
    // reader; the section name and the reading options are its own copies.
    TableReader(const toml::table& table, std::string section, const std::string& file, Problems& problems,
                const TextReading& how = {})
        : table_(table), section_(std::move(section)), file_(file), problems_(problems), how_(how)
    {
    }

    const toml::node* get(std::string_view key)
    {
        // Noted even when the key is absent, because finish() uses this set both to tell which
        // fields exist and to suggest a near name for a misspelt one.
        known_.insert(std::string(key));
        return table_.get(key);
    }

    void fail(const toml::node& node, std::string_view key, const std::string& message)
    {
        problems_.add(place_of(file_, node.source()), std::string(key) + ": " + message);
    }

    // Leaves out untouched when the key is absent or its value is refused. The caller relies on
    // this: whatever out held before the call is the default.
    void small_value(std::string_view key, FieldKind kind, int max, uint8_t& out)
    {
        const auto* node = get(key);
        if (!node)
            return;
        if (auto value = small_value_of(*node, key, kind, max)) {
            out = *value;
            // Records the place of the key, not of the value, and only for a value that was
            // accepted; a field left at its default has no entry.
            places_.emplace(key, place_of(file_, table_.find(key)->first.source()));
        }
    }

    // Where each one-byte field read was set.
    FieldPlaces take_places() { return std::move(places_); }

    void text(std::string_view key, std::string& out, size_t capacity)
    {
        const auto* node = get(key);
        if (!node)
            return;
        if (auto value = text_of(*node, key, capacity))
            out = *value;
    }

    // Converts the text before measuring it, so capacity counts converted bytes rather than the
    // UTF-8 of the source: "é" takes two bytes in the manifest and one in CP437. Nothing is
    // returned for a text that was refused, which lets the callers keep what they had.
    std::optional<std::string> text_of(const toml::node& node, std::string_view key, size_t capacity)
    {
        const auto s = node.value<std::string>();
        if (!node.is_string() || !s) {
            fail(node, key, "must be a text in quotes");
            return std::nullopt;
        }
        const auto first = first_character_column(node, *s);
        // `at` counts characters of the text from 1. With the opening quote in column 9, first is
        // 10 and the third character is placed at 10 + 3 - 1 = 12. Where no such column is known,
        // the place falls back to the start of the value.
        const auto place = [&](size_t at) {
            return first ? place_in(file_, node.source().begin.line, *first + at - 1) : place_of(file_, node.source());
        };
        std::vector<TextError> errors;
        auto converted = cp437_text(*s, errors, how_, place);
        if (!converted) {
            // One text can hold several bad characters, and each gets its own problem. When the
            // place can show only where the text starts, the message is built by with_character
            // instead.
            for (const auto& error : errors)
                problems_.add(place(error.at),
                              std::string(key) + ": " + (first ? error.message : with_character(error)));
            return std::nullopt;
        }
        if (converted->size() > capacity) {
            fail(node, key, "is " + std::to_string(converted->size()) + " characters long (at most " +
                                std::to_string(capacity) + ")");
            return std::nullopt;
        }
        return converted;
    }

    // Only joins the name to dir and notes where it was given; opening the file is left to
    // read_named. An absolute name replaces dir, as std::filesystem joins paths.
    std::optional<NamedFile> path(std::string_view key, const std::filesystem::path& dir)
    {
        const auto* node = get(key);
        if (!node)
            return std::nullopt;
        const auto s = node->value<std::string>();
        if (!node->is_string() || !s || s->empty()) {
            fail(*node, key, "must be a file name in quotes");
            return std::nullopt;
        }
        const auto& begin = node->source().begin;
        return NamedFile{(dir / *s).string(), place_in(file_, begin.line, begin.column)};
    }

    // Must come after the last get(): a key not yet asked for by then is reported as unknown.
    void finish()
    {
        for (const auto& [key, node] : table_) {
            if (!known_.count(std::string(key.str())))
                problems_.add(place_of(file_, key.source()), "unknown field \"" + shown_name(key.str()) + "\" in " +
                                                                 section_ + did_you_mean(key.str(), known_));
        }
    }

private:
    std::optional<uint8_t> small_value_of(const toml::node& node, std::string_view key, FieldKind kind, int max)
    {
        if (kind == FieldKind::flag) {
            // value_exact does not turn an integer into a boolean, so print_enabled = 1 is refused
            // here although the record stores a byte.
            if (auto b = node.value_exact<bool>())
                return static_cast<uint8_t>(*b);
            fail(node, key, "must be true or false");
            return std::nullopt;
        }
        if (node.is_integer()) {
            const int64_t v = *node.value<int64_t>();
            // The range is checked on the full 64-bit value before it is narrowed; without that,
            // 256 would wrap to 0 and pass as a valid setting.
            if (v < 0 || v > max) {
                fail(node, key, "must be 0.." + std::to_string(max) + ", not " + std::to_string(v));
                return std::nullopt;
            }
            return static_cast<uint8_t>(v);
        }
        if (node.is_string()) {
            const std::string s = *node.value<std::string>();
            if (kind == FieldKind::colour) {
                if (auto c = colour_number(s))
                    return c;
                fail(node, key, "unknown colour \"" + s + "\" (black, blue, green, cyan, red, magenta, brown, "
                                "light-grey, dark-grey, light-blue, light-green, light-cyan, light-red, "
                                "light-magenta, yellow, white, or 0..15)");
                return std::nullopt;
            }
            if (kind == FieldKind::align || kind == FieldKind::placement) {
                const std::string name = s == "center" ? "centre" : s;
                // The two name arrays have different lengths and so different types; copying both
                // into vectors gives the conditional one type. The reference keeps the temporary
                // vector alive to the end of the block.
                const auto& names = kind == FieldKind::align
                                        ? std::vector<const char*>(align_names.begin(), align_names.end())
                                        : std::vector<const char*>(placement_names.begin(), placement_names.end());
                // The index of the name is the byte stored, so the order of the name arrays is
                // part of the record's meaning: "right" gives 2 for either kind.
                for (size_t i = 0; i < names.size(); ++i)
                    if (name == names[i])
                        return static_cast<uint8_t>(i);
                std::string all;
                for (const auto* n : names)
                    all += std::string(all.empty() ? "" : ", ") + n;
                fail(node, key, "must be one of " + all + " (or 0.." + std::to_string(max) + "), not \"" + s + "\"");
                return std::nullopt;
            }
            if (kind == FieldKind::character) {
                // The byte is drawn as it is, never read as coded text: the line-end
                // character is a character like any other here.
                TextReading header_byte;
                // A fresh set of options is used rather than how_, so the book's tally and its
                // transliterate setting have no part in this byte.
                header_byte.header_byte = true;
                std::vector<TextError> errors;
                const auto converted = cp437_text(s, errors, header_byte);
                // An empty text converts without trouble but has size 0, so it fails this test
                // just as a text of two characters does.
                if (converted && converted->size() == 1)
                    return static_cast<uint8_t>((*converted)[0]);
                if (converted)
                    fail(node, key, "must be one character or a code 0..255");
                for (const auto& error : errors)
                    fail(node, key, with_character(error));
                return std::nullopt;
            }
        }
        // Reached by values that are neither an integer nor a text, such as a float or a list, and
        // by a text given for a plain number field, since no branch above takes that kind.
        fail(node, key, kind == FieldKind::colour ? "must be a colour name or 0..15" : "must be a number 0.." + std::to_string(max));
        return std::nullopt;
    }

    const toml::table& table_;
    std::string section_;
    const std::string& file_;
    Problems& problems_;
    // Keys asked for through get(); filled as the fields are read and consulted by finish().
    std::set<std::string> known_;
    FieldPlaces places_;
    TextReading how_;   // how texts are converted: the book's tally of characters
};

// Writes over whatever the record already holds, so the same loop fills the shared defaults from
// [chapter_defaults] and then a copy of them from each [[chapter]].
void read_chapter_fields(TableReader& reader, ChapterRecord& record)
{
    for (const auto& f : chapter_fields)
        reader.small_value(f.name, f.kind, f.max, record.*f.member);
}

// A null result has two meanings: the section is absent, which is quiet, or it is not a table,
// which has been reported. A caller that must tell them apart looks the key up in root again, as
// read_definitions does.
const toml::table* sub_table(const toml::table& root, std::string_view key, const std::string& file,
                             Problems& problems)
{
    const auto* node = root.get(key);
    if (!node)
        return nullptr;
    if (!node->is_table()) {
        problems.add(place_of(file, node->source()), "\"" + std::string(key) + "\" must be a table [" +
                                                         std::string(key) + "]");
        return nullptr;
    }
    return node->as_table();
}

void read_book_table(const toml::table& root, const std::filesystem::path& dir, BookSources& out, Problems& problems,
                     const TextReading& how)
{
    const std::string& file = out.manifest_file;
    auto& header = out.book.header;
    header = default_header();
    const auto* book = sub_table(root, "book", file, problems);
    if (!book)
        return;
    TableReader reader(*book, "[book]", file, problems, how);
    if (const auto* node = reader.get("title_lines")) {
        const auto* lines = node->as_array();
        if (!lines || lines->size() > 3) {
            reader.fail(*node, "title_lines", "must be a list of up to three texts");
        } else {
            // Each entry is judged by itself: a refused one is reported and its title line keeps
            // its value, while the others are still taken.
            for (size_t i = 0; i < lines->size(); ++i)
                if (auto text = reader.text_of((*lines)[i], "title_lines", 70))
                    header.title_lines[i] = *text;
        }
    }
    for (const auto& f : header_fields)
        reader.small_value(f.name, f.kind, f.max, header.*f.member);
    // Moves the places out of the reader, so it has to follow the loop that reads the one-byte
    // fields. The text fields read afterwards record no places.
    out.header_places = reader.take_places();
    reader.text("startup_program", header.startup_program, 70);
    reader.text("exit_program", header.exit_program, 70);
    if (auto font = reader.path("font", dir)) {
        out.font_file = font->path;
        if (const auto content = read_named(*font, font_source, problems)) {
            const std::vector<uint8_t> bytes(content->begin(), content->end());
            std::string error;
            if (auto patterns = font_patterns(bytes, error))
                out.book.font = std::move(*patterns);
            else
                problems.add(font->path, error);
        }
    }
    reader.finish();
}

void read_chapters(const toml::table& root, const std::filesystem::path& dir, BookSources& out, Problems& problems,
                   TextReading how, const ChapterRead& chapter_read)
{
    // `how` is a copy, so the limit and markup set here do not reach the definitions, which are
    // read later from the caller's options.
    how.limit = chapter_line_limit;
    how.chapter_markup = true;
    const std::string& file = out.manifest_file;
    // Colours and flags build up in three layers: the built-in values, then [chapter_defaults],
    // then the chapter itself. text_fg starts at 7; if [chapter_defaults] sets 15, a chapter that
    // says nothing gets 15.
    ChapterRecord defaults = default_chapter();
    if (const auto* table = sub_table(root, "chapter_defaults", file, problems)) {
        TableReader reader(*table, "[chapter_defaults]", file, problems);
        read_chapter_fields(reader, defaults);
        out.chapter_defaults_places = reader.take_places();
        reader.finish();
    }
    const auto* node = root.get("chapter");
    const auto* list = node ? node->as_array() : nullptr;
    // A single [chapter] table is not an array, so it ends here too, with the same message as a
    // book that has no chapter at all.
    if (!list || list->empty()) {
        problems.add(file, "the book needs at least one [[chapter]]");
        return;
    }
    for (const auto& item : *list) {
        const auto* table = item.as_table();
        if (!table) {
            problems.add(place_of(file, item.source()), "each chapter must be a [[chapter]] table");
            continue;
        }
        ChapterSource chapter;
        chapter.record = defaults;
        TableReader reader(*table, "[[chapter]]", file, problems, how);
        reader.text("title", chapter.record.title, 50);
        read_chapter_fields(reader, chapter.record);
        // Holds only the fields this chapter set itself; those it inherited have their places in
        // chapter_defaults_places.
        out.chapter_places.push_back(reader.take_places());
        std::string text_file;
        std::vector<size_t> tabbed_lines;
        if (auto named = reader.path("file", dir)) {
            text_file = named->path;
            how.tabbed_lines = &tabbed_lines;
            if (auto content = read_named(*named, chapter_source, problems))
                chapter.lines = text_lines(*content, text_file, problems, how);
        } else {
            problems.add(place_of(file, item.source()), "the chapter needs a text file: file = \"...\"");
        }
        reader.finish();
        out.chapter_links.push_back(chapter_links(chapter.lines));
        // The callback sees the chapter before it is moved into the book. It is called even when
        // the text file could not be read, in which case the chapter has no lines.
        if (chapter_read)
            chapter_read(chapter, text_file, tabbed_lines);
        // The per-chapter lists in out run in parallel: entry i of each belongs to chapter i. An
        // item skipped above for not being a table adds to none of them, so a new early exit must
        // not leave some lists longer than others.
        out.book.chapters.push_back(std::move(chapter));
        out.chapter_files.push_back(text_file);
        out.chapter_tabbed_lines.push_back(std::move(tabbed_lines));
        out.chapter_manifest_lines.push_back(line_of(item));
    }
}

void read_definitions(const toml::table& root, const std::filesystem::path& dir, BookSources& out,
                      Problems& problems, TextReading how)
{
    how.limit = definitions_line_limit;
    // Points into out, so the list of lines is filled in place and outlives this function.
    how.tabbed_lines = &out.definitions_tabbed_lines;
    const auto* table = sub_table(root, "definitions", out.manifest_file, problems);
    if (!table) {
        if (root.get("definitions")) // not a table: told already
            out.definitions_unread = true;
        return;
    }
    TableReader reader(*table, "[definitions]", out.manifest_file, problems);
    DefinitionsSource defs;
    defs.window_fg = default_window_fg;
    defs.window_bg = default_window_bg;
    // The defaults were put in just above, so an absent or refused colour leaves 15 on 2.
    reader.small_value("window_fg", FieldKind::colour, 15, defs.window_fg);
    reader.small_value("window_bg", FieldKind::colour, 15, defs.window_bg);
    out.definitions_places = reader.take_places();
    if (auto named = reader.path("file", dir)) {
        out.definitions_file = named->path;
        if (auto content = read_named(*named, definitions_source, problems)) {
            const auto lines = text_lines(*content, out.definitions_file, problems, how);
            auto parsed = parse_definitions(lines, out.definitions_file, problems);
            defs.entries = std::move(parsed.entries);
            out.definition_heading_lines = std::move(parsed.heading_lines);
        } else {
            out.definitions_unread = true;
        }
    } else {
        // The lookup cannot come back null here, because sub_table has already found the key and
        // seen that it is a table.
        problems.add(place_of(out.manifest_file, root.get("definitions")->source()),
                     "[definitions] needs its file: file = \"...\"");
        out.definitions_unread = true;
    }
    reader.finish();
    // Stored even when the file could not be read, so the window colours survive;
    // definitions_unread then tells that empty entries do not mean an empty file.
    out.book.definitions = std::move(defs);
}

} // namespace

BookSources load_sources(const std::filesystem::path& dir, Problems& problems, bool transliterate,
                         const ChapterRead& chapter_read)
{
    BookSources out;
    out.manifest_file = (dir / manifest_name).string();
    out.book.header = default_header();
    std::string error;
    const auto content = read_source(out.manifest_file, manifest_source, error);
    if (!content) {
        // The result of an early return has the default header and no chapters; the problem list
        // is what tells the caller that it is not a book.
        problems.add(out.manifest_file, "cannot read the manifest: " + error);
        return out;
    }
    toml::table root;
    try {
        root = toml::parse(*content, out.manifest_file);
    } catch (const toml::parse_error& e) {
        const auto& at = e.source().begin;
        // The parser's line and column are used to fetch the source line, so that the message can
        // quote it. The column may come back changed, for instance moved to the start of the
        // offending word.
        const auto error = plain_syntax_error(e.description(), line_of_text(*content, at.line), at.column);
        problems.add(place_in(out.manifest_file, at.line, error.column), error.message);
        return out;
    }
    const std::set<std::string> sections = {"book", "chapter_defaults", "chapter", "definitions"};
    for (const auto& [key, node] : root) {
        if (sections.count(std::string(key.str())))
            continue;
        problems.add(place_of(out.manifest_file, key.source()),
                     "unknown section \"" + shown_name(key.str()) + "\"" + did_you_mean(key.str(), sections));
        // A misspelt section such as [defintions] is one edit from the real name. Marking the
        // definitions as unread keeps them from passing for definitions the author never wrote.
        if (meant_name(key.str(), sections) == "definitions")
            out.definitions_unread = true;
    }
    CharacterTally tally;
    TextReading how;
    how.transliterate = transliterate;
    // The readers get copies of `how`, but the copies share this one tally through the pointer. It
    // must outlive all three calls, and its report has to follow the last of them.
    how.tally = &tally;
    read_book_table(root, dir, out, problems, how);
    read_chapters(root, dir, out, problems, how, chapter_read);
    read_definitions(root, dir, out, problems, how);
    tally.report(problems, transliterate);
    // A single-chapter book opens its chapter at once: it has no title screen or menu.
    if (const auto* book = root.get("book"); book && book->is_table() && out.book.chapters.size() == 1) {
        // Names each field of [book] in a warning at its key, leaving out the font, which a book
        // of one chapter still uses.
        for (const auto& [key, node] : *book->as_table())
            if (key.str() != "font") {
                problems.warn(place_of(out.manifest_file, key.source()),
                              "a book of one chapter has no title screen or menu: \"" + shown_name(key.str()) +
                                  "\" is not used");
            }
    }
    return out;
}

} // namespace octavo::pack
