// A syntax error in book.toml told as one plain sentence that says what to write.
#pragma once

#include <string>
#include <string_view>

namespace octavo::pack {

struct SyntaxError {
    size_t column;         // from 1, in characters of the line
    std::string message;
};

// The TOML parser's `description` of an error at `column` of `line` (the line's text, no
// line end): what the author wrote wrong and how to write it, at the column to look at.
// A description that no plain sentence fits keeps the parser's words.
SyntaxError plain_syntax_error(std::string_view description, std::string_view line, size_t column);

} // namespace octavo::pack
