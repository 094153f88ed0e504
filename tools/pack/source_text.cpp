// UTF-8 source text against CP437 lines.
#include "pack/source_text.h"

#include <sstream>

#include "format/cp437.h"
#include "format/book_records.h"

namespace octavo::pack {

namespace {

constexpr size_t tab_width = 8;

std::string describe(char32_t c)
{
    std::ostringstream s;
    s << "U+" << std::hex << std::uppercase;
    s.width(4);
    s.fill('0');
    s << static_cast<uint32_t>(c);
    return s.str();
}

// Converts one line; on failure `error` says why and `column` says where (1-based).
std::optional<std::string> convert_line(std::string_view line, std::string& error, size_t& column)
{
    std::string out;
    size_t pos = 0;
    column = 0;
    while (pos < line.size()) {
        ++column;
        const auto c = utf8_decode(line, pos);
        if (!c) {
            error = "malformed UTF-8";
            return std::nullopt;
        }
        if (*c == U'\t') {
            do
                out.push_back(' ');
            while (out.size() % tab_width != 0);
            continue;
        }
        const auto code = cp437_from_unicode(*c);
        if (!code || *c < 0x20) {
            error = "character " + describe(*c) + " has no form in the PC character set";
            return std::nullopt;
        }
        if (*code == line_end) {
            error = "character " + utf8_encode(*c) + " (code 234) cannot be used: the reader takes it as a line end";
            return std::nullopt;
        }
        out.push_back(static_cast<char>(*code));
    }
    return out;
}

} // namespace

std::string place_in(const std::string& file, size_t line, size_t column)
{
    std::string place = file;
    if (line > 0)
        place += ":" + std::to_string(line);
    if (column > 0)
        place += ":" + std::to_string(column);
    return place;
}

std::vector<std::string> text_lines(const std::string& content, const std::string& file_name,
                                    Problems& problems, std::optional<LineLimit> limit)
{
    std::vector<std::string> lines;
    std::string_view rest = content;
    if (rest.starts_with("\xEF\xBB\xBF"))
        rest.remove_prefix(3);
    size_t number = 0;
    while (!rest.empty()) {
        ++number;
        const size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        if (limit && number > limit->max)
            continue;
        std::string error;
        size_t column = 0;
        if (auto converted = convert_line(line, error, column)) {
            lines.push_back(std::move(*converted));
        } else {
            problems.add(place_in(file_name, number, column), error);
            lines.emplace_back();
        }
    }
    if (limit && number > limit->max)
        problems.add(place_in(file_name, limit->max + 1), std::string(limit->what) + " has " +
                                                              std::to_string(number) + " lines (at most " +
                                                              std::to_string(limit->max) + ")");
    return lines;
}

std::optional<std::string> cp437_text(const std::string& utf8, std::string& error)
{
    size_t column = 0;
    auto converted = convert_line(utf8, error, column);
    if (!converted && column > 0)
        error += " (character " + std::to_string(column) + ")";
    return converted;
}

std::string utf8_text(const std::string& cp437)
{
    std::string out;
    for (char ch : cp437)
        out += utf8_encode(cp437_to_unicode(static_cast<uint8_t>(ch)));
    return out;
}

std::string utf8_lines(const std::vector<std::string>& lines)
{
    std::string out;
    for (const auto& line : lines)
        out += utf8_text(line) + "\n";
    return out;
}

} // namespace octavo::pack
