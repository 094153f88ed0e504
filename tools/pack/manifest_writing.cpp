// book.toml written back out with every field by name, for unpacking a bound book.
#include "pack/manifest.h"

#include <sstream>

#include "pack/colours.h"
#include "pack/manifest_fields.h"
#include "pack/source_text.h"

namespace octavo::pack {

namespace {

std::string toml_string(const std::string& cp437)
{
    std::string out = "\"";
    for (char ch : utf8_text(cp437)) {
        if (ch == '"' || ch == '\\')
            out.push_back('\\');
        out.push_back(ch);
    }
    return out + "\"";
}

std::string toml_value(FieldKind kind, uint8_t value, int max)
{
    if (value > max)
        return std::to_string(value);
    switch (kind) {
    case FieldKind::colour: return "\"" + colour_name(value) + "\"";
    case FieldKind::flag: return value ? "true" : "false";
    case FieldKind::align: return std::string("\"") + align_names[value] + "\"";
    case FieldKind::placement: return std::string("\"") + placement_names[value] + "\"";
    case FieldKind::character:
        if (value > 32 && value != line_end && value != 127)
            return toml_string(std::string(1, static_cast<char>(value)));
        return std::to_string(value);
    case FieldKind::number: break;
    }
    return std::to_string(value);
}

} // namespace

std::string manifest_text(const BookSource& book, const std::vector<std::string>& chapter_files,
                          const std::string& definitions_file, const std::string& font_file)
{
    std::ostringstream s;
    s << "# The book's manifest: read by octavo-pack build.\n\n[book]\n";
    if (book.chapters.size() != 1) {
        s << "title_lines = [" << toml_string(book.header.title_lines[0]) << ", "
          << toml_string(book.header.title_lines[1]) << ", " << toml_string(book.header.title_lines[2]) << "]\n";
        for (const auto& f : header_fields)
            s << f.name << " = " << toml_value(f.kind, book.header.*f.member, f.max) << "\n";
        s << "startup_program = " << toml_string(book.header.startup_program) << "\n";
        s << "exit_program = " << toml_string(book.header.exit_program) << "\n";
    }
    if (!font_file.empty())
        s << "font = " << toml_string(font_file) << "\n";
    for (size_t i = 0; i < book.chapters.size(); ++i) {
        const auto& r = book.chapters[i].record;
        s << "\n[[chapter]]\ntitle = " << toml_string(r.title) << "\nfile = " << toml_string(chapter_files[i]) << "\n";
        for (const auto& f : chapter_fields)
            s << f.name << " = " << toml_value(f.kind, r.*f.member, f.max) << "\n";
    }
    if (book.definitions) {
        s << "\n[definitions]\nfile = " << toml_string(definitions_file) << "\n";
        s << "window_fg = " << toml_value(FieldKind::colour, book.definitions->window_fg, 15) << "\n";
        s << "window_bg = " << toml_value(FieldKind::colour, book.definitions->window_bg, 15) << "\n";
    }
    return s.str();
}

} // namespace octavo::pack
