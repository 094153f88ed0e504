// The PC character set (code page 437): each byte's glyph as a Unicode character, and back.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace octavo {

// The glyph of a CP437 byte (0x00 shows as a blank; 0x01..0x1F and 0x7F as their PC symbols).
char32_t cp437_to_unicode(uint8_t byte);
// The CP437 byte of a Unicode character; nothing when the character set has none.
std::optional<uint8_t> cp437_from_unicode(char32_t c);

// UTF-8 of one character.
std::string utf8_encode(char32_t c);
// Decodes UTF-8 from `text` at `pos`, moving `pos` past it; nothing (and `pos` moved by one)
// for a malformed sequence.
std::optional<char32_t> utf8_decode(std::string_view text, size_t& pos);

} // namespace octavo
