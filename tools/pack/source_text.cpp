// UTF-8 source text against CP437 lines.
#include "pack/source_text.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <sstream>

#include "format/book_records.h"
#include "format/cp437.h"
#include "format/markup.h"
#include "format/plain_text.h"
#include "pack/markup_checks.h"
#include "pack/transliteration.h"

namespace octavo::pack {

namespace {

constexpr size_t tab_width = 8;

std::string code_point(char32_t c)
{
    std::ostringstream s;
    s << "U+" << std::hex << std::uppercase;
    s.width(4);
    s.fill('0');
    s << static_cast<uint32_t>(c);
    return s.str();
}

// Controls, spaces, joiners and combining accents: nothing that shows alone in quotes.
bool invisible(char32_t c)
{
    return c < 0x20 || (c >= 0x7F && c < 0xA0) || c == 0xAD || (c >= 0x300 && c <= 0x36F) ||
           (c >= 0x2000 && c <= 0x200F) || (c >= 0x2028 && c <= 0x202F) || (c >= 0x205F && c <= 0x206F) ||
           c == 0x3000 || c == 0xFEFF;
}


// What a control character is called, for an author who cannot see it.
std::string_view control_name(char32_t c)
{
    switch (c) {
    case 0x00: return "a NUL";
    case 0x07: return "a bell";
    case 0x08: return "a backspace";
    case 0x0B: return "a vertical tab";
    case 0x0C: return "a form feed";
    case 0x0D: return "a carriage return";
    case 0x1B: return "an escape";
    case 0x7F: return "a delete";
    case 0x85: return "a next-line mark";
    case 0x2028: return "a line separator";
    case 0x2029: return "a paragraph separator";
    default: return "a control character";
    }
}

// A raised or lowered character beside others of its kind: the run takes one mark, those
// the PC set has too ("10\u00B2\u00B3" is 10^23, not 10\u00B2^3).
std::string script_advice(std::string_view replacement)
{
    if (replacement.size() != 2 || (replacement[0] != '^' && replacement[0] != '_'))
        return "";
    return std::string(" (beside others of its kind, one \"") + replacement[0] + "\" for the whole run, as 10^23)";
}

// What a file of old line ends needs instead of its controls.
std::string control_advice(char32_t c)
{
    if (c == 0x0D)
        return " (lines that end in a carriage return alone: save the file with line feeds)";
    return "";
}

// "\"€\" (U+20AC)", "U+000D (a carriage return)", or the code point alone for another
// character that does not show.
std::string describe(char32_t c)
{
    if (is_control_character(c))
        return code_point(c) + " (" + std::string(control_name(c)) + ")";
    if (invisible(c))
        return code_point(c);
    return "\"" + utf8_encode(c) + "\" (" + code_point(c) + ")";
}

// A replacement in quotes that do not stand in it.
std::string quoted(std::string_view text)
{
    const char quote = text.find('"') == std::string_view::npos ? '"' : '\'';
    return quote + std::string(text) + quote;
}

std::string times(size_t n) { return n == 1 ? "once, here" : std::to_string(n) + " times, the first here"; }

// The PC set's accented letters as some systems write them: a base letter and a combining
// accent. Composed, they are the same text, so they need no --transliterate.
struct ComposedLetter {
    char base;
    char32_t accent;
    char32_t letter;
};
constexpr ComposedLetter composed_letters[] = {
    {'C', 0x327, U'\u00C7'}, {'u', 0x308, U'\u00FC'}, {'e', 0x301, U'\u00E9'}, {'a', 0x302, U'\u00E2'},
    {'a', 0x308, U'\u00E4'}, {'a', 0x300, U'\u00E0'}, {'a', 0x30A, U'\u00E5'}, {'c', 0x327, U'\u00E7'},
    {'e', 0x302, U'\u00EA'}, {'e', 0x308, U'\u00EB'}, {'e', 0x300, U'\u00E8'}, {'i', 0x308, U'\u00EF'},
    {'i', 0x302, U'\u00EE'}, {'i', 0x300, U'\u00EC'}, {'A', 0x308, U'\u00C4'}, {'A', 0x30A, U'\u00C5'},
    {'E', 0x301, U'\u00C9'}, {'o', 0x302, U'\u00F4'}, {'o', 0x308, U'\u00F6'}, {'o', 0x300, U'\u00F2'},
    {'u', 0x302, U'\u00FB'}, {'u', 0x300, U'\u00F9'}, {'y', 0x308, U'\u00FF'}, {'O', 0x308, U'\u00D6'},
    {'U', 0x308, U'\u00DC'}, {'a', 0x301, U'\u00E1'}, {'i', 0x301, U'\u00ED'}, {'o', 0x301, U'\u00F3'},
    {'u', 0x301, U'\u00FA'}, {'n', 0x303, U'\u00F1'}, {'N', 0x303, U'\u00D1'},
};

// The PC letter that `c` and the accent at `pos` compose, `pos` then past the accent.
std::optional<char32_t> composed_with_next(char32_t c, std::string_view line, size_t& pos)
{
    if (c >= 0x80 || pos >= line.size())
        return std::nullopt;
    size_t next = pos;
    const auto accent = utf8_decode(line, next);
    if (!accent)
        return std::nullopt;
    for (const auto& l : composed_letters)
        if (static_cast<char32_t>(l.base) == c && l.accent == *accent) {
            pos = next;
            return l.letter;
        }
    return std::nullopt;
}

// Under --transliterate, a run of raised (or lowered) characters from `first` (read up to
// `pos`) that the PC set cannot all show: written as one mark and the characters, each that
// the set lacks told to `unmapped`, and `pos` and `column` moved to the run's last. False,
// and nothing moved, for a run that the set shows.
bool put_script_run(char32_t first, std::string_view line, size_t& pos, size_t& column,
                    const std::function<void(char32_t, size_t)>& unmapped, const std::function<void(char)>& put)
{
    const auto script = script_character(first);
    if (!script)
        return false;
    std::vector<char32_t> run{first};
    size_t end = pos;
    for (size_t next = end; next < line.size(); end = next) {
        const auto c = utf8_decode(line, next);
        const auto more = c ? script_character(*c) : std::nullopt;
        if (!more || more->mark != script->mark)
            break;
        run.push_back(*c);
    }
    if (std::all_of(run.begin(), run.end(), [](char32_t c) { return cp437_from_unicode(c).has_value(); }))
        return false;
    put(script->mark);
    for (size_t i = 0; i < run.size(); ++i) {
        if (i > 0)
            ++column;
        if (!cp437_from_unicode(run[i]))
            unmapped(run[i], column);
        put(script_character(run[i])->plain);
    }
    pos = end;
    return true;
}

// Signs that are the same text as a letter of the PC set, the letter being their canonical
// form: taken as that letter, with no --transliterate, as composed accents are. The ohm
// sign is so the Greek capital omega, which cannot stand in a text.
char32_t canonical_letter(char32_t c)
{
    switch (c) {
    case U'\u2126': return U'\u03A9'; // ohm sign
    case U'\u212A': return U'K';      // kelvin sign
    case U'\u212B': return U'\u00C5'; // angstrom sign
    default: return c;
    }
}

struct ConvertedLine {
    std::string text;
    std::vector<uint32_t> columns;   // the source column (from 1) of each byte of text
    std::vector<size_t> tabs;        // where in text the tabs stand, each as one blank so far
};

// Converts one line, its tabs kept. A character without a PC form goes to `unmapped`, and
// in its place the table's replacement when `transliterate` (else '?'; nothing is written
// then). A malformed sequence, or a line-end character unless `line_end_allowed`, goes to
// `unusable` with its column, and the line goes on: one run names every such character.
// A run of bytes that are not UTF-8 is one problem at its first byte, each byte a column.
// False when anything went to `unusable`.
bool convert_line(std::string_view line, bool transliterate, bool line_end_allowed,
                  const std::function<void(char32_t, size_t)>& unmapped,
                  const std::function<void(const std::string&, size_t)>& unusable, ConvertedLine& out)
{
    size_t pos = 0;
    size_t column = 0;
    bool usable = true;
    bool in_malformed = false;
    const auto put = [&](char byte) {
        out.text.push_back(byte);
        out.columns.push_back(static_cast<uint32_t>(column));
    };
    while (pos < line.size()) {
        ++column;
        const auto c = utf8_decode(line, pos);
        if (!c) {
            if (!in_malformed)
                unusable("malformed UTF-8", column);
            usable = false;
            in_malformed = true;
            put('?');
            continue;
        }
        in_malformed = false;
        if (const auto letter = composed_with_next(*c, line, pos)) {
            put(static_cast<char>(*cp437_from_unicode(*letter)));
            ++column; // the accent is a character of the source line too
            continue;
        }
        if (*c == U'\t') {
            // Expanded once the whole line shows how the reader counts its columns; byte 9
            // itself is a glyph.
            out.tabs.push_back(out.text.size());
            put(' ');
            continue;
        }
        if (transliterate && put_script_run(*c, line, pos, column, unmapped, put))
            continue;
        const auto code = cp437_from_unicode(canonical_letter(*c));
        if (!code || *c < 0x20) {
            unmapped(*c, column);
            const auto replacement = transliterate && *c >= 0x20 ? pc_replacement(*c) : std::nullopt;
            if (!replacement) {
                put('?');
                continue;
            }
            size_t at = 0;
            while (at < replacement->size())
                put(static_cast<char>(*cp437_from_unicode(*utf8_decode(*replacement, at))));
            continue;
        }
        if (*code == line_end && !line_end_allowed) {
            unusable("character " + utf8_encode(*c) + " (code 234) cannot be used: the reader takes it as a line end",
                     column);
            usable = false;
            put('?');
            continue;
        }
        put(static_cast<char>(*code));
    }
    return usable;
}

// How the reader counts a line's columns, which its tab stops follow: every character, or
// a marked-up chapter line's back-quotes taking none, or a literal line's marker tilde none.
enum class Columns { every_character, marked_up, literal };

void expand_tabs(ConvertedLine& line, Columns columns)
{
    if (line.tabs.empty())
        return;
    const size_t marker = columns == Columns::literal ? line.text.find(literal_mark) : std::string::npos;
    ConvertedLine out;
    size_t column = 0;
    auto next_tab = line.tabs.begin();
    for (size_t i = 0; i < line.text.size(); ++i) {
        const char ch = line.text[i];
        if (next_tab != line.tabs.end() && *next_tab == i) {
            ++next_tab;
            do {
                out.text.push_back(' ');
                out.columns.push_back(line.columns[i]);
            } while (++column % tab_width != 0);
            continue;
        }
        out.text.push_back(ch);
        out.columns.push_back(line.columns[i]);
        if (!(columns == Columns::marked_up && ch == emphasis_mark) && i != marker)
            ++column;
    }
    line = std::move(out);
}

// A chapter line's tabs by the columns the reader shows. Whether the line is literal depends
// on where its tabs put the "~|"; a line that would be literal only when counted as marked
// up, and marked up only when counted as literal, keeps every character counted.
void expand_chapter_tabs(ConvertedLine& line)
{
    if (line.tabs.empty())
        return;
    if (line.text.find(literal_mark) != std::string::npos) {
        ConvertedLine literal = line;
        expand_tabs(literal, Columns::literal);
        if (is_literal_line(literal.text)) {
            line = std::move(literal);
            return;
        }
    }
    ConvertedLine marked_up = line;
    expand_tabs(marked_up, Columns::marked_up);
    if (is_literal_line(marked_up.text))
        expand_tabs(line, Columns::every_character);
    else
        line = std::move(marked_up);
}

} // namespace

void CharacterTally::count(char32_t c, const std::string& place)
{
    auto& seen = seen_[c];
    if (seen.count++ == 0) {
        seen.first_place = place;
        seen.order = seen_.size();
    }
}

void CharacterTally::report(Problems& problems, bool replaced) const
{
    std::vector<std::pair<char32_t, const Seen*>> in_order;
    for (const auto& [c, seen] : seen_)
        in_order.emplace_back(c, &seen);
    std::sort(in_order.begin(), in_order.end(),
              [](const auto& a, const auto& b) { return a.second->order < b.second->order; });
    for (const auto& [c, seen] : in_order) {
        std::optional<std::string_view> replacement;
        if (!is_control_character(c)) // control characters have no suggestion: they are no text
            replacement = pc_replacement(c);
        const std::string what = describe(c);
        if (replacement && replaced) {
            problems.note(seen->first_place, (replacement->empty() ? "dropped " + what
                                                                   : "replaced " + what + " by \"" +
                                                                         std::string(*replacement) + "\"") +
                                                 ": " + times(seen->count));
        } else if (replacement) {
            problems.add(seen->first_place,
                         what + " has no form in the PC character set: " + times(seen->count) + "; " +
                             (replacement->empty() ? std::string("leave it out") : "write " + quoted(*replacement)) +
                             script_advice(*replacement) + ", or build with --transliterate");
        } else if (is_control_character(c)) {
            problems.add(seen->first_place, what + " has no form in the PC character set: " + times(seen->count) +
                                                "; it is no text: remove it" + control_advice(c));
        } else {
            problems.add(seen->first_place, what + " has no form in the PC character set: " + times(seen->count) +
                                                "; there is no replacement for it: write it otherwise");
        }
    }
}

std::string place_in(const std::string& file, size_t line, size_t column)
{
    std::string place = shown_name(file);
    if (line > 0)
        place += ":" + std::to_string(line);
    if (column > 0)
        place += ":" + std::to_string(column);
    return place;
}

std::vector<std::string> text_lines(const std::string& content, const std::string& file_name,
                                    Problems& problems, const TextReading& how)
{
    CharacterTally own_tally;
    CharacterTally& tally = how.tally ? *how.tally : own_tally;
    std::vector<std::string> lines;
    std::string_view rest = content;
    if (rest.starts_with("\xEF\xBB\xBF"))
        rest.remove_prefix(3);
    size_t number = 0;
    ConvertedLine converted;
    std::vector<std::vector<uint32_t>> columns; // each line's source columns, where its warnings stand
    bool markup = how.chapter_markup;
    const auto unmapped = [&](char32_t c, size_t column) { tally.count(c, place_in(file_name, number, column)); };
    const auto unusable = [&](const std::string& error, size_t column) {
        problems.add(place_in(file_name, number, column), error);
    };
    while (!rest.empty()) {
        ++number;
        const size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        if (how.limit && number > how.limit->max)
            continue;
        converted.text.clear();
        converted.columns.clear();
        converted.tabs.clear();
        if (!convert_line(line, how.transliterate, false, unmapped, unusable, converted)) {
            lines.emplace_back();
            columns.emplace_back();
            continue;
        }
        if (how.tabbed_lines && !converted.tabs.empty())
            how.tabbed_lines->push_back(number);
        if (markup && number == 1 && runs_program(converted.text))
            markup = false; // a program chapter: its first line is a command line, never shown
        if (markup)
            expand_chapter_tabs(converted);
        else
            expand_tabs(converted, Columns::every_character);
        lines.push_back(converted.text);
        columns.push_back(converted.columns);
    }
    if (how.chapter_markup)
        check_chapter_lines(
            lines,
            [&](size_t line, std::optional<size_t> index) {
                return place_in(file_name, line, index ? columns[line - 1][*index] : 0);
            },
            problems);
    if (how.limit && number > how.limit->max)
        problems.add(place_in(file_name, how.limit->max + 1), std::string(how.limit->what) + " has " +
                                                                  std::to_string(number) + " lines (at most " +
                                                                  std::to_string(how.limit->max) + ")");
    if (!how.tally)
        own_tally.report(problems, how.transliterate);
    return lines;
}

std::string with_character(const TextError& error)
{
    return error.message + " (character " + std::to_string(error.at) + ")";
}

std::optional<std::string> cp437_text(const std::string& utf8, std::vector<TextError>& errors,
                                      const TextReading& how, const CharacterPlace& place)
{
    ConvertedLine converted;
    bool mapped = true;
    const auto unmapped = [&](char32_t c, size_t at) {
        if (how.tally)
            how.tally->count(c, place ? place(at) : std::string());
        else
            errors.push_back({at, "character " + describe(c) + " has no form in the PC character set"});
        mapped = false;
    };
    const auto unusable = [&](const std::string& error, size_t at) { errors.push_back({at, error}); };
    if (!convert_line(utf8, how.tally && how.transliterate, how.header_byte, unmapped, unusable, converted))
        return std::nullopt;
    if (!mapped && !how.tally)
        return std::nullopt;
    expand_tabs(converted, Columns::every_character);
    return converted.text;
}

std::string utf8_lines(const std::vector<std::string>& lines)
{
    std::string out;
    for (const auto& line : lines)
        out += utf8_from_cp437(line) + "\n";
    return out;
}

} // namespace octavo::pack
