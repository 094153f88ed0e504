// The transliteration table.
#include "pack/transliteration.h"

#include <algorithm>
#include <array>

namespace octavo::pack {

namespace {

// Sorted by code point, for the lookup. No replacement holds markup ("`", "|", or "~",
// which a bar after it makes a literal marker): it would mark up what the author did not.
constexpr Replacement table[] = {
    {U'\u00A4', "*"},       // currency sign
    {U'\u00A6', "\u2502"},  // broken bar: the line drawing's bar, as "|" is a link's
    {U'\u00A8', "\""},      // diaeresis alone
    {U'\u00A9', "(c)"},
    {U'\u00AD', ""},        // soft hyphen: a break hint, not shown
    {U'\u00AE', "(R)"},
    {U'\u00AF', "-"},       // macron alone
    {U'\u00B3', "^3"},      // superscript three: the set's "²" would say another power
    {U'\u00B4', "'"},       // acute accent alone
    {U'\u00B8', ","},       // cedilla alone
    {U'\u00B9', "^1"},
    {U'\u00BE', "3/4"},
    {U'\u00D7', "x"},       // multiplication sign
    {U'\u00DE', "Th"},
    {U'\u00FE', "th"},
    {U'\u0132', "IJ"},
    {U'\u0133', "ij"},
    {U'\u0149', "'n"},
    {U'\u0152', "OE"},
    {U'\u0153', "oe"},
    {U'\u02BC', "'"},       // modifier apostrophe
    {U'\u02C6', "^"},
    {U'\u03BC', "\u00B5"},  // Greek small mu: the PC set's is the micro sign's
    {U'\u1E9E', "SS"},
    {U'\u2000', " "}, {U'\u2001', " "}, {U'\u2002', " "}, {U'\u2003', " "}, {U'\u2004', " "},
    {U'\u2005', " "}, {U'\u2006', " "}, {U'\u2007', " "}, {U'\u2008', " "}, {U'\u2009', " "},
    {U'\u200A', " "},
    {U'\u200B', ""}, {U'\u200C', ""}, {U'\u200D', ""}, // zero-width space and joiners
    {U'\u2010', "-"}, {U'\u2011', "-"}, {U'\u2012', "-"},
    {U'\u2013', "-"},       // en dash
    {U'\u2014', "--"},      // em dash
    {U'\u2015', "--"},
    {U'\u2018', "'"}, {U'\u2019', "'"}, {U'\u201A', "'"}, {U'\u201B', "'"},
    {U'\u201C', "\""}, {U'\u201D', "\""}, {U'\u201E', "\""}, {U'\u201F', "\""},
    {U'\u2023', ">"},       // triangular bullet
    {U'\u2026', "..."},
    {U'\u2027', "\u00B7"},  // hyphenation point
    {U'\u202F', " "},       // narrow no-break space
    {U'\u2032', "'"}, {U'\u2033', "\""},
    {U'\u2039', "<"}, {U'\u203A', ">"},
    {U'\u2043', "-"},       // hyphen bullet
    {U'\u2044', "/"},
    {U'\u205F', " "},
    {U'\u2060', ""},        // word joiner
    // Raised and lowered digits and signs by a mark and the character: "m³" as "m^3", "CO₂"
    // as "CO_2". A run of them takes one mark (see script_character).
    {U'\u2070', "^0"}, {U'\u2074', "^4"}, {U'\u2075', "^5"}, {U'\u2076', "^6"}, {U'\u2077', "^7"},
    {U'\u2078', "^8"}, {U'\u2079', "^9"}, {U'\u207A', "^+"}, {U'\u207B', "^-"}, {U'\u207C', "^="},
    {U'\u207D', "^("}, {U'\u207E', "^)"},
    {U'\u2080', "_0"}, {U'\u2081', "_1"}, {U'\u2082', "_2"}, {U'\u2083', "_3"}, {U'\u2084', "_4"},
    {U'\u2085', "_5"}, {U'\u2086', "_6"}, {U'\u2087', "_7"}, {U'\u2088', "_8"}, {U'\u2089', "_9"},
    {U'\u208A', "_+"}, {U'\u208B', "_-"}, {U'\u208C', "_="}, {U'\u208D', "_("}, {U'\u208E', "_)"},
    {U'\u20AC', "EUR"},
    {U'\u2122', "(TM)"},
    {U'\u21D0', "<="}, {U'\u21D2', "=>"}, {U'\u21D4', "<=>"},
    {U'\u2212', "-"},       // minus sign
    {U'\u2217', "*"},
    {U'\u25AA', "\u25A0"},  // small black square
    {U'\u25CF', "\u2022"},  // black circle
    {U'\u25E6', "o"},       // white bullet
    {U'\u2610', "[ ]"}, {U'\u2611', "[x]"}, {U'\u2612', "[x]"},
    {U'\u2713', "\u221A"}, {U'\u2714', "\u221A"}, // check marks
    {U'\u2717', "x"}, {U'\u2718', "x"},           // ballot x
    {U'\u2794', "->"}, {U'\u279C', "->"},
    {U'\u27F5', "<--"}, {U'\u27F6', "-->"}, {U'\u27F7', "<->"},
    {U'\u3000', " "},       // ideographic space
    {U'\uFB00', "ff"}, {U'\uFB01', "fi"}, {U'\uFB02', "fl"}, {U'\uFB03', "ffi"}, {U'\uFB04', "ffl"},
    {U'\uFB05', "st"}, {U'\uFB06', "st"},
    {U'\uFEFF', ""},        // zero-width no-break space inside a text
};

// Base letters of U+00C0..U+00FF and U+0100..U+017F; '.' where the row above or the PC set
// decides.
constexpr std::string_view latin1_bases = "AAAAAA.CEEEEIIIIDNOOOOO.OUUUUY..aaaaaa.ceeeeiiiidnooooo.ouuuuy.y";
constexpr std::string_view extended_a_bases = "AaAaAaCcCcCcCcDdDdEeEeEeEeEeGgGgGgGgHhHhIiIiIiIiIi..JjKkkLlLlLlL"
                                              "lLlNnNnNn.NnOoOoOo..RrRrRrSsSsSsSsTtTtTtUuUuUuUuUuUuWwYyYZzZzZzs";
constexpr std::string_view comma_below_bases = "SsTt"; // U+0218..U+021B

std::string_view letter(std::string_view bases, size_t i)
{
    return bases[i] == '.' ? std::string_view{} : bases.substr(i, 1);
}

constexpr std::string_view script_signs = "+-=()";

} // namespace

std::span<const Replacement> replacement_table() { return table; }

std::optional<ScriptCharacter> script_character(char32_t c)
{
    switch (c) {
    case U'\u00B9': return ScriptCharacter{'^', '1'};
    case U'\u00B2': return ScriptCharacter{'^', '2'};
    case U'\u00B3': return ScriptCharacter{'^', '3'};
    case U'\u2070': return ScriptCharacter{'^', '0'};
    default: break;
    }
    if (c >= U'\u2074' && c <= U'\u2079')
        return ScriptCharacter{'^', static_cast<char>('4' + (c - U'\u2074'))};
    if (c >= U'\u207A' && c <= U'\u207E')
        return ScriptCharacter{'^', script_signs[c - U'\u207A']};
    if (c >= U'\u2080' && c <= U'\u2089')
        return ScriptCharacter{'_', static_cast<char>('0' + (c - U'\u2080'))};
    if (c >= U'\u208A' && c <= U'\u208E')
        return ScriptCharacter{'_', script_signs[c - U'\u208A']};
    return std::nullopt;
}

std::optional<std::string_view> pc_replacement(char32_t c)
{
    const auto row = std::lower_bound(std::begin(table), std::end(table), c,
                                      [](const Replacement& r, char32_t x) { return r.from < x; });
    if (row != std::end(table) && row->from == c)
        return row->to;
    std::string_view base;
    if (c >= 0xC0 && c <= 0xFF)
        base = letter(latin1_bases, c - 0xC0);
    else if (c >= 0x100 && c <= 0x17F)
        base = letter(extended_a_bases, c - 0x100);
    else if (c >= 0x218 && c <= 0x21B)
        base = letter(comma_below_bases, c - 0x218);
    else if (c >= 0x300 && c <= 0x36F)
        return std::string_view{};
    if (!base.empty())
        return base;
    return std::nullopt;
}

} // namespace octavo::pack
