// book.toml written back out as an author would write it, for unpacking a bound book.
#include "pack/manifest_writing.h"

#include <sstream>

#include "pack/colours.h"
#include "pack/manifest_fields.h"
#include "format/plain_text.h"

namespace octavo::pack {

namespace {

// The chapter fields' values when every chapter has the same one; nothing where they differ.
std::vector<std::optional<uint8_t>> shared_values(const std::vector<ChapterSource>& chapters)
{
    // Gets one entry for each of chapter_fields, in that order, so that index k in manifest_text
    // means the same field in both.
    std::vector<std::optional<uint8_t>> shared;
    for (const auto& f : chapter_fields) {
        std::optional<uint8_t> value = chapters.front().record.*f.member;
        for (const auto& c : chapters)
            if (c.record.*f.member != *value)
                value.reset();
        shared.push_back(value);
    }
    return shared;
}

} // namespace

std::string manifest_string(const std::string& cp437)
{
    std::string out = "\"";
    // Escaping follows the conversion and goes byte by byte: in UTF-8 the bytes of a multi-byte
    // character are all 0x80 or above, so none is taken for a quote or a backslash.
    for (char ch : utf8_from_cp437(cp437)) {
        if (ch == '"' || ch == '\\')
            out.push_back('\\');
        out.push_back(ch);
    }
    return out + "\"";
}

std::string manifest_value(FieldKind kind, uint8_t value, int max)
{
    // A value past the field's range has no name and is written as its number: a colour of 200
    // with max 15 gives 200. This must come before the switch, where the value indexes the name
    // tables.
    if (value > max)
        return std::to_string(value);
    switch (kind) {
    case FieldKind::colour: return "\"" + colour_name(value) + "\"";
    case FieldKind::flag: return value ? "true" : "false";
    case FieldKind::align: return std::string("\"") + align_names[value] + "\"";
    case FieldKind::placement: return std::string("\"") + placement_names[value] + "\"";
    case FieldKind::character:
        // A blank, a control code, the line end and 127 are written as codes, anything else as a
        // one-character string: 65 gives "A", 32 gives 32.
        if (value > 32 && value != line_end && value != 127)
            return manifest_string(std::string(1, static_cast<char>(value)));
        return std::to_string(value);
    case FieldKind::number: break;
    }
    return std::to_string(value);
}

std::string manifest_text(const BookSource& book, const std::vector<std::string>& chapter_files,
                          const std::string& definitions_file, const std::string& font_file)
{
    std::ostringstream book_table;
    const auto& h = book.header;
    // A book of exactly one chapter gets no title lines, header fields or programs here, whatever
    // its header holds; the font below is written either way.
    if (book.chapters.size() != 1) {
        const auto defaults = default_header();
        // Only empty lines at the end are dropped, so that the others keep their places: "A", "",
        // "" gives one entry, while "", "B", "" gives two, the first empty.
        size_t title_count = 3;
        while (title_count > 0 && h.title_lines[title_count - 1].empty())
            --title_count;
        if (title_count > 0) {
            book_table << "title_lines = [";
            for (size_t i = 0; i < title_count; ++i)
                book_table << (i ? ", " : "") << manifest_string(h.title_lines[i]);
            book_table << "]\n";
        }
        for (const auto& f : header_fields)
            if (h.*f.member != defaults.*f.member)
                book_table << f.name << " = " << manifest_value(f.kind, h.*f.member, f.max) << "\n";
        if (!h.startup_program.empty())
            book_table << "startup_program = " << manifest_string(h.startup_program) << "\n";
        if (!h.exit_program.empty())
            book_table << "exit_program = " << manifest_string(h.exit_program) << "\n";
    }
    if (!font_file.empty())
        book_table << "font = " << manifest_string(font_file) << "\n";

    std::ostringstream s;
    s << "# The book's manifest, read by octavo-pack build. A field left out takes its default\n"
         "# (octavo-pack new writes a manifest that names them all).\n";
    if (!book_table.str().empty())
        s << "\n[book]\n" << book_table.str();

    const auto chapter_default = default_chapter();
    // shared_values reads the first chapter, so a book without chapters gets empty entries
    // instead, as many as there are chapter_fields, which the loop below can still index.
    const auto shared = book.chapters.empty() ? std::vector<std::optional<uint8_t>>(std::size(chapter_fields))
                                              : shared_values(book.chapters);
    std::ostringstream defaults_table;
    for (size_t k = 0; k < std::size(chapter_fields); ++k) {
        const auto& f = chapter_fields[k];
        // With a single chapter all its values count as shared: they land here, and its own table
        // holds at most the title and file.
        if (shared[k] && *shared[k] != chapter_default.*f.member)
            defaults_table << f.name << " = " << manifest_value(f.kind, *shared[k], f.max) << "\n";
    }
    if (!defaults_table.str().empty())
        s << "\n[chapter_defaults]\n" << defaults_table.str();

    for (size_t i = 0; i < book.chapters.size(); ++i) {
        const auto& r = book.chapters[i].record;
        s << "\n[[chapter]]\n";
        if (!r.title.empty())
            s << "title = " << manifest_string(r.title) << "\n";
        s << "file = " << manifest_string(chapter_files[i]) << "\n";
        for (size_t k = 0; k < std::size(chapter_fields); ++k) {
            const auto& f = chapter_fields[k];
            // A shared value is settled already, by [chapter_defaults] or by being the default. A
            // field that differs has no line there, so a chapter holding the default can leave it
            // out: values 1 and 2 with default 1 give a line in the second chapter only.
            if (!shared[k] && r.*f.member != chapter_default.*f.member)
                s << f.name << " = " << manifest_value(f.kind, r.*f.member, f.max) << "\n";
        }
    }
    if (book.definitions) {
        s << "\n[definitions]\nfile = " << manifest_string(definitions_file) << "\n";
        // The window colours are optional lines too, each left out when it equals its default.
        if (book.definitions->window_fg != default_window_fg)
            s << "window_fg = " << manifest_value(FieldKind::colour, book.definitions->window_fg, 15) << "\n";
        if (book.definitions->window_bg != default_window_bg)
            s << "window_bg = " << manifest_value(FieldKind::colour, book.definitions->window_bg, 15) << "\n";
    }
    return s.str();
}

} // namespace octavo::pack
