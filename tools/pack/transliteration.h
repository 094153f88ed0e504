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

} // namespace octavo::pack
