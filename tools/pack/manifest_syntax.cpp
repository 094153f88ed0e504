// The TOML parser speaks of its own grammar ("floating-point: expected 'nan'"); an author
// needs to hear what to write instead.
#include "pack/manifest_syntax.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "format/cp437.h"

namespace octavo::pack {

namespace {

// Rewrites the TOML parser's error descriptions as sentences for the author of a manifest.
// plain_syntax_error splits a description into the construct being parsed and what went wrong,
// then picks a helper by the construct. The helpers look for known phrases in the detail and use
// ErrorLine, the source line decoded into characters, to name the field or word at fault. A helper
// that knows no phrase returns nothing, and the parser's own wording is then tidied and used. The
// matching rests on the exact words of the parser's messages, so a change in those words leads to
// the fallback or a more general sentence.
constexpr size_t npos = std::string_view::npos;

std::string utf8_of(std::u32string_view text)
{
    std::string out;
    for (const char32_t c : text)
        out += utf8_encode(c);
    return out;
}

bool blank(char32_t c) { return c == ' ' || c == '\t'; }

std::u32string_view trimmed(std::u32string_view s)
{
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    return s;
}

// "Error while parsing table header: expected ']', saw '\n'" as what was parsed and what
// went wrong.
struct Description {
    // Both are views into the parser's description, which must stay alive while they are used.
    std::string_view what, detail;
};

Description split(std::string_view description)
{
    constexpr std::string_view lead = "Error while parsing ";
    // Without the usual lead `what` stays empty. No construct matches that, so such a description
    // goes to parser_sentence, unless it speaks of invalid UTF-8.
    if (!description.starts_with(lead))
        return {"", description};
    description.remove_prefix(lead.size());
    // Cuts at the first ": " only, so any later colon stays within the detail.
    const size_t colon = description.find(": ");
    if (colon == npos)
        return {description, ""};
    return {description.substr(0, colon), description.substr(colon + 2)};
}

bool has(std::string_view text, std::string_view part) { return text.find(part) != npos; }

// The name in 'quotes' of "cannot redefine existing table 'book'".
std::string quoted_name(std::string_view detail)
{
    // Takes the first quoted name; when either quote is missing the result is empty rather than a
    // piece of the message.
    const size_t open = detail.find('\'');
    const size_t close = open == npos ? npos : detail.find('\'', open + 1);
    return close == npos ? "" : std::string(detail.substr(open + 1, close - open - 1));
}

std::string code_point(char32_t c)
{
    // Room enough for "U+", the eight hex digits of a full 32-bit value and the closing zero.
    // Shorter values are padded to four digits, so 7 becomes U+0007.
    char s[16];
    std::snprintf(s, sizeof s, "U+%04X", static_cast<unsigned>(c));
    return s;
}

// The line of the error, in characters as the parser counts its columns.
class ErrorLine {
public:
    ErrorLine(std::string_view line, size_t column)
    {
        // The loop has no step of its own: utf8_decode moves pos on. A sequence that does not
        // decode becomes one replacement character, so the characters after it are still there to
        // be found.
        for (size_t pos = 0; pos < line.size();)
            text_.push_back(utf8_decode(line, pos).value_or(U'\uFFFD'));
        // Turns the parser's column, counted from 1, into an index from 0. Column 0 is taken as
        // the first character, and a column past the text is held at its end, where at_end() is
        // true and here() gives a line end.
        at_ = std::min(column > 0 ? column - 1 : 0, text_.size());
    }

    bool at_end() const { return at_ >= text_.size(); }
    char32_t here() const { return at_end() ? U'\n' : text_[at_]; }
    bool opens_table_list() const { return trimmed(text_).starts_with(U"[["); }

    // "screen_fg: " for a line "screen_fg = ...", nothing for a line without a name.
    std::string field() const
    {
        // Searches only before the error, so an error within the name itself, ahead of any "=",
        // gets no field name.
        const size_t equals = std::u32string_view(text_).substr(0, at_).find(U'=');
        if (equals == npos)
            return "";
        const auto name = trimmed(std::u32string_view(text_).substr(0, equals));
        return name.empty() ? "" : utf8_of(name) + ": ";
    }

    // What stands before the error, trimmed: the name that "=" should follow.
    std::string before() const { return utf8_of(trimmed(std::u32string_view(text_).substr(0, at_))); }

    // The word that the error falls in, "no" of "print_enabled = no", and its column.
    std::pair<size_t, std::string> word() const
    {
        const auto starts_after = [](char32_t c) { return blank(c) || c == '=' || c == '[' || c == ',' || c == '{'; };
        const auto ends_at = [](char32_t c) { return blank(c) || c == '#' || c == ',' || c == ']' || c == '}'; };
        // Walks back to the start of the word, then forward to its end, so any position within it
        // gives the same answer. In "print_enabled = no" an error at column 17, 18 or just past
        // the end gives column 17 and "no".
        size_t start = at_;
        while (start > 0 && !starts_after(text_[start - 1]))
            --start;
        size_t end = start;
        while (end < text_.size() && !ends_at(text_[end]))
            ++end;
        return {start + 1, utf8_of(std::u32string_view(text_).substr(start, end - start))};
    }

private:
    std::u32string text_;
    size_t at_ = 0;
};

// The parser's own words, for what no plain sentence fits.
std::string parser_sentence(std::string_view description)
{
    const auto [what, detail] = split(description);
    std::string s = what.empty() ? "not valid TOML: " + std::string(detail)
                                 : "not valid TOML in this " + std::string(what) +
                                       (detail.empty() ? "" : ": " + std::string(detail));
    constexpr std::string_view saw_line_end = "saw '\\n'";
    // The parser writes the line end as a backslash and an n in quotes. This must go before the
    // general "saw " below, which would change the phrase so that it no longer matched.
    for (size_t at; (at = s.find(saw_line_end)) != std::string::npos;)
        s.replace(at, saw_line_end.size(), "found the end of the line");
    for (size_t at; (at = s.find("saw ")) != std::string::npos;)
        s.replace(at, 4, "found ");
    // Takes out real line breaks, so that the message stays on one line.
    std::erase(s, '\n');
    return s;
}

bool is_value_kind(std::string_view what)
{
    // These must match the parser's names for its constructs letter for letter; a kind missing
    // here would get the parser's wording instead of the sentence about values.
    constexpr std::string_view kinds[] = {"value", "boolean", "floating-point", "hexadecimal floating-point",
                                          "decimal integer", "hexadecimal integer", "octal integer",
                                          "binary integer", "date", "time", "date-time", "date-time offset"};
    return std::find(std::begin(kinds), std::end(kinds), what) != std::end(kinds);
}

std::optional<SyntaxError> text_error(std::string_view what, std::string_view detail, const ErrorLine& line,
                                      size_t column)
{
    const char quote = what == "literal string" ? '\'' : '"';
    // A text left open runs into the line end, which the parser reports as a control character.
    // The position tells the two cases apart, so this test must come before the general one for
    // control characters.
    if (has(detail, "control characters") && line.at_end())
        return SyntaxError{column, std::string("the text in quotes is not closed on its line: end it with ") + quote};
    if (has(detail, "control characters"))
        // Written as an escape it would be refused all the same: no text of a book holds one.
        return SyntaxError{column, "the control character " + code_point(line.here()) +
                                       " cannot stand in a text: remove it"};
    if (has(detail, "end-of-file"))
        return SyntaxError{column, "the text in quotes is not closed before the end of the file"};
    if (detail.starts_with("unknown escape sequence")) // the parser points past the backslash
        return SyntaxError{column > 1 ? column - 1 : column, "unknown escape " + quoted_name(detail) +
                                       " in a text in quotes: a backslash itself is written \\\\"};
    return std::nullopt;
}

// Unlike the other helpers this one always has an answer, the last sentence fitting any value. It
// reports the column where the word starts, not where the parser stopped: for "no" that is the n.
SyntaxError value_error(std::string_view detail, const ErrorLine& line)
{
    const auto [column, word] = line.word();
    if (has(detail, "not representable"))
        return {column, line.field() + "the number " + word + " is too large"};
    if (has(detail, "leading zeroes"))
        return {column, line.field() + "the number " + word + " must be written without leading zeros"};
    return {column, line.field() + "the value " + word + " must be a text in quotes, a number, true or false"};
}

std::optional<SyntaxError> field_error(std::string_view detail, const ErrorLine& line, size_t column)
{
    if (detail.starts_with("expected value"))
        return SyntaxError{column, line.field() + "the value is missing after \"=\""};
    // before() holds everything ahead of the error, so for a line "title" without its "=" the
    // message can name title.
    if (detail.starts_with("expected '='"))
        return SyntaxError{column, "\"=\" is missing after \"" + line.before() +
                                       "\": a field is written as name = value"};
    if (detail.starts_with("expected a comment or whitespace"))
        return SyntaxError{column, line.field() + "only a comment (from \"#\") may follow the value on its line"};
    if (detail.starts_with("cannot redefine existing"))
        return SyntaxError{column, "\"" + quoted_name(detail) + "\" is given twice in this section"};
    return std::nullopt;
}

std::optional<SyntaxError> section_error(std::string_view detail, const ErrorLine& line, size_t column)
{
    // The start of the line decides which ending to advise: a header opened with "[[" needs "]]",
    // a plain one "]".
    if (detail.starts_with("expected ']'"))
        return SyntaxError{column, std::string("the section's name is not closed: end it with ") +
                                       (line.opens_table_list() ? "\"]]\"" : "\"]\"")};
    // Must come before the next test, which matches the same opening words. The " as " marks a
    // name given once as a table and once as a list of tables, not simply twice.
    if (detail.starts_with("cannot redefine existing") && has(detail, " as "))
        return SyntaxError{column, "[" + quoted_name(detail) + "] and [[" + quoted_name(detail) +
                                       "]] cannot both be given: write one or the other"};
    if (detail.starts_with("cannot redefine existing"))
        return SyntaxError{column, "[" + quoted_name(detail) + "] is given twice"};
    if (has(detail, "blank bare keys"))
        return SyntaxError{column, "the section needs a name between its brackets"};
    return std::nullopt;
}

std::optional<SyntaxError> list_error(std::string_view detail, size_t column)
{
    if (has(detail, "end-of-file"))
        return SyntaxError{column, "the list is not closed with \"]\""};
    if (detail.starts_with("expected comma or closing"))
        return SyntaxError{column, "the items of a list are separated by \",\" and the list ends with \"]\""};
    return std::nullopt;
}

} // namespace

SyntaxError plain_syntax_error(std::string_view description, std::string_view line_text, size_t column)
{
    const auto [what, detail] = split(description);
    const ErrorLine line(line_text, column);
    std::optional<SyntaxError> plain;
    // Tested first and on the whole description, since malformed bytes can turn up within any
    // construct and would otherwise be explained as an error of that construct.
    if (has(description, "invalid utf-8"))
        plain = SyntaxError{column, "malformed UTF-8"};
    else if (what == "string" || what == "literal string")
        plain = text_error(what, detail, line, column);
    else if (is_value_kind(what))
        plain = value_error(detail, line);
    else if (what == "key-value pair")
        plain = field_error(detail, line, column);
    else if (what == "table header")
        plain = section_error(detail, line, column);
    else if (what == "unicode scalar sequence" && has(detail, "expected hex digit"))
        plain = SyntaxError{column, "\\u in a text in quotes is followed by four hex digits, \\U by eight"};
    else if (what == "array")
        plain = list_error(detail, column);
    else if (what == "root table" && detail.starts_with("expected keys"))
        plain = SyntaxError{column, "a line holds a field (name = value), a section ([name]) or a comment (# ...)"};
    // `plain` is empty both when no branch took the construct and when its helper knew no phrase
    // for the detail; either way the author still gets a message at the parser's column.
    return plain ? *plain : SyntaxError{column, parser_sentence(description)};
}

} // namespace octavo::pack
