// Text helpers.
#include "base/text.h"

#include <algorithm>

namespace octavo {

namespace {
// Lays out byte strings in fields of fixed width, takes names out of paths and reads numbers. The
// three layout functions get their width from width_of, which holds it to 0..255; they fill the
// whole field with the pad character and copy the text over it, so the result always has exactly
// that width. The path functions drop the directory first, so that a full stop in a directory name
// is not taken for an extension.
size_t width_of(int width) { return width > 0 ? static_cast<size_t>(std::min(width, 255)) : 0; }
} // namespace

std::string pad_right(std::string_view text, int width, char ch)
{
    const size_t w = width_of(width);
    std::string out(w, ch);
    std::copy_n(text.begin(), std::min(text.size(), w), out.begin());
    return out;
}

std::string centre_text(std::string_view text, int width, char ch)
{
    const size_t w = width_of(width);
    std::string out(w, ch);
    const size_t len = text.size();
    // An odd pad character goes to the right: "abc" in width 6 starts at index 1. A text too long
    // keeps its middle: "abcdef" in width 3 gives "bcd".
    if (len <= w)
        std::copy(text.begin(), text.end(), out.begin() + (w - len) / 2);
    else
        std::copy_n(text.begin() + (len - w) / 2, w, out.begin());
    return out;
}

std::string right_justify(std::string_view text, int width, char ch)
{
    const size_t w = width_of(width);
    std::string out(w, ch);
    const size_t len = text.size();
    if (len <= w)
        std::copy(text.begin(), text.end(), out.begin() + (w - len));
    else
        std::copy_n(text.begin(), w, out.begin());
    return out;
}

char upper_char(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string upper_case(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = upper_char(c);
    return out;
}

int first_capital_position(std::string_view text)
{
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] >= 'A' && text[i] <= 'Z')
            return static_cast<int>(i) + 1;
    return 0;
}

char first_capital(std::string_view text)
{
    const int p = first_capital_position(text);
    return p == 0 ? '\0' : text[static_cast<size_t>(p) - 1];
}

std::string int_to_text(int32_t n) { return std::to_string(n); }

std::string whole_name_part(std::string_view path)
{
    const auto dir_end = path.rfind('/');
    std::string_view rest = dir_end == std::string_view::npos ? path : path.substr(dir_end + 1);
    // A leading full stop makes a hidden name, not an extension.
    const auto dot = rest.rfind('.');
    if (dot != std::string_view::npos && dot > 0)
        rest = rest.substr(0, dot);
    return std::string(rest);
}

std::string first_characters(std::string_view text, size_t count)
{
    size_t end = 0;
    for (size_t seen = 0; end < text.size(); ++end) {
        // Only bytes that start a character are counted, and the loop stops at the start of the
        // one after the last wanted, so that one's continuation bytes are kept. For a two-byte
        // character followed by "a", count 1 ends at index 2.
        const bool starts_character = (static_cast<unsigned char>(text[end]) & 0xC0) != 0x80;
        if (starts_character && seen++ == count)
            break;
    }
    return std::string(text.substr(0, end));
}

std::string name_cut_to(std::string_view name, size_t limit)
{
    if (name.size() <= limit)
        return std::string(name);
    size_t end = limit;
    // name[end] is the first byte cut off; while it is a continuation byte, the cut would split a
    // character.
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80)
        --end;
    return std::string(name.substr(0, end));
}

std::string program_name_part(std::string_view path)
{
    const auto dir_end = path.find_last_of("/\\:");
    std::string_view rest = dir_end == std::string_view::npos ? path : path.substr(dir_end + 1);
    const auto dot = rest.rfind('.');
    // Here a leading full stop does begin an extension: ".cfg" gives an empty name.
    if (dot != std::string_view::npos)
        rest = rest.substr(0, dot);
    return std::string(rest);
}

std::string file_name_part(std::string_view path) { return program_name_part(path).substr(0, 8); }

std::optional<int32_t> parse_number(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    int base = 10;
    if (i < text.size() && text[i] == '$') {
        base = 16;
        ++i;
    }
    // Refuses an empty text, blanks alone, and a sign or "$" without digits.
    if (i == text.size())
        return std::nullopt;
    int64_t value = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return std::nullopt;
        value = value * base + digit;
        // Checking after each digit keeps the next multiplication far inside 64 bits, however long
        // the text is.
        if (value > int64_t{1} << 32)
            return std::nullopt;
    }
    if (negative)
        value = -value;
    // The range is tested after the sign is applied, so -2147483648 is accepted and 2147483648
    // refused.
    if (value < INT32_MIN || value > INT32_MAX)
        return std::nullopt;
    return static_cast<int32_t>(value);
}

} // namespace octavo
