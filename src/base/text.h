// Small text helpers for fixed-width layout. Texts are byte strings (CP437); widths and
// positions count characters from 1, position 0 meaning none.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace octavo {

std::string pad_right(std::string_view text, int width, char ch);
std::string centre_text(std::string_view text, int width, char ch);
std::string right_justify(std::string_view text, int width, char ch);
// a..z as A..Z; every other byte as it is (the reader's one case folding).
char upper_char(char c);
std::string upper_case(std::string_view text);
int first_capital_position(std::string_view text);
char first_capital(std::string_view text);
std::string int_to_text(int32_t n);

// Where a command line ends, as the DOS interpreter's did: at its first CR, LF or NUL;
// npos for one without.
inline size_t command_line_end(std::string_view command) { return command.find_first_of(std::string_view("\r\n\0", 3)); }

// The name part of a path: no directory (up to the last "/", "\" or ":"), no extension
// (from the last full stop of the rest), at most 8 characters.
std::string file_name_part(std::string_view path);
// The same name part whole: a Linux program's name has no 8-character limit.
std::string program_name_part(std::string_view path);
// The name part of a Linux path: no directory (up to the last "/"), no extension (from the
// last full stop that does not begin the name), whole.
std::string whole_name_part(std::string_view path);
// The first `count` characters of UTF-8 `text`.
std::string first_characters(std::string_view text, size_t count);
// `name` cut to at most `limit` bytes, never inside a UTF-8 character.
std::string name_cut_to(std::string_view name, size_t limit);

// Blanks, optional sign, decimal digits or "$" and hex digits; the whole text must be
// used and the value must fit a signed 32-bit number.
std::optional<int32_t> parse_number(std::string_view text);

} // namespace octavo
