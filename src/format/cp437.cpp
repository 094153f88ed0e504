// Code page 437 glyph table and UTF-8 helpers.
#include "format/cp437.h"

#include <cstdio>

#include <unordered_map>

namespace octavo {



std::optional<uint8_t> cp437_from_unicode(char32_t c)
{
    // The map is built once, on the first call. Codes run downwards so that, for a glyph listed
    // twice, the lowest code is stored last and wins.
    static const auto reverse = [] {
        std::unordered_map<char32_t, uint8_t> m;
        for (int i = 255; i >= 0; --i)
            m[cp437_glyphs[static_cast<size_t>(i)]] = static_cast<uint8_t>(i);
        m[U' '] = 0x20; // the blank is a blank, not the NUL it also stands for
        return m;
    }();
    const auto it = reverse.find(c);
    if (it == reverse.end())
        return std::nullopt;
    return it->second;
}

std::string utf8_encode(char32_t c)
{
    const Utf8 u = utf8_bytes(c);
    return std::string(u.bytes, u.size);
}

// The caller keeps pos inside the text. Success moves it past the whole sequence, failure by one
// byte, so a loop over the text always advances.
std::optional<char32_t> utf8_decode(std::string_view text, size_t& pos)
{
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
    const uint8_t b0 = byte(pos);
    int extra;
    char32_t c;
    if (b0 < 0x80) {
        ++pos;
        return b0;
    } else if ((b0 & 0xE0) == 0xC0) {
        extra = 1;
        c = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        extra = 2;
        c = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        extra = 3;
        c = b0 & 0x07;
    } else {
        ++pos;
        return std::nullopt;
    }
    // The sum is the index of the last byte needed: a three-byte sequence at 4 needs index 6.
    if (pos + static_cast<size_t>(extra) >= text.size()) {
        ++pos;
        return std::nullopt;
    }
    for (int i = 1; i <= extra; ++i) {
        const uint8_t b = byte(pos + static_cast<size_t>(i));
        if ((b & 0xC0) != 0x80) {
            ++pos;
            return std::nullopt;
        }
        // Each further byte adds six bits: E2 82 AC gives 0x02, 0x82, then 0x20AC.
        c = (c << 6) | (b & 0x3F);
    }
    static constexpr char32_t smallest[] = {0, 0x80, 0x800, 0x10000};
    // Overlong forms are refused, such as C0 AF, which would give 0x2F, below 0x80. So are
    // surrogates and values past the Unicode range.
    if (c < smallest[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        ++pos;
        return std::nullopt;
    }
    pos += static_cast<size_t>(extra) + 1;
    return c;
}

bool is_control_character(char32_t c)
{
    return c < 0x20 || (c >= 0x7F && c < 0xA0) || c == 0x2028 || c == 0x2029;
}

std::string shown_name(std::string_view name)
{
    std::string shown;
    char code[16];
    for (size_t pos = 0; pos < name.size();) {
        // The start is kept because decoding moves pos, and both the byte test and the copy need
        // it.
        const size_t start = pos;
        const auto c = utf8_decode(name, pos);
        const auto byte = static_cast<uint8_t>(name[start]);
        // A line feed becomes <U+000A>.
        if (c && is_control_character(*c)) {
            std::snprintf(code, sizeof code, "<U+%04X>", static_cast<unsigned>(*c));
            shown += code;
        } else if (!c && byte >= 0x80 && byte < 0xA0) {
            // An undecodable byte in the 8-bit control range is written out too, 9B as <0x9B>.
            // Other undecodable bytes are copied unchanged.
            std::snprintf(code, sizeof code, "<0x%02X>", byte);
            shown += code;
        } else {
            shown.append(name, start, pos - start);
        }
    }
    return shown;
}

} // namespace octavo
