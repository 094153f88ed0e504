// Replacements in the PC character set for characters that it lacks: the table behind
// --transliterate and behind the suggestion given with each such character.
#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace octavo::pack {

struct Replacement {
    char32_t from;
    std::string_view to;      // UTF-8, every character of it in the PC set; empty: dropped
};

// The named rows: dashes, quotes, the ellipsis, spaces, bullets, arrows, check marks,
// ligatures and signs. Accented letters come from the ranges below.
std::span<const Replacement> replacement_table();

// Latin letters with an accent, stroke or hook that the PC set lacks (U+00C0..U+017F and
// U+0218..U+021B) become their base letter; combining accents (U+0300..U+036F) are dropped.
// Nothing for a character with no replacement.
std::optional<std::string_view> pc_replacement(char32_t c);

// A raised (superscript) or lowered (subscript) digit or sign: its mark, '^' or '_', and
// the character itself. The PC set has "²" alone; the others are replaced by the mark and
// the character, and a run of them by one mark and the characters, the run's "²" among
// them: "10¹²" as "10^12", "10²³" as "10^23", where a mark each would read otherwise.
struct ScriptCharacter {
    char mark;
    char plain;
};
std::optional<ScriptCharacter> script_character(char32_t c);

} // namespace octavo::pack
