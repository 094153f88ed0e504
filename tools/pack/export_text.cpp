// Plain text: the book's lines as the screen shows them, in UTF-8.
#include "pack/export.h"
#include "pack/export_book.h"
#include "pack/source_text.h"

namespace octavo::pack {

namespace {

void heading(std::string& out, const std::string& utf8, const char* rule)
{
    out += utf8 + "\n";
    size_t columns = 0;
    for (const unsigned char c : utf8)
        columns += (c & 0xC0) != 0x80;
    out += std::string(columns, *rule) + "\n\n";
}

} // namespace

std::string export_text(const BoundBook& book)
{
    std::string out;
    for (const std::string& line : title_lines(book))
        out += line + "\n";
    out += "\n";
    for (size_t i = 0; i < book.records.size(); ++i) {
        heading(out, utf8_text(book.records[i].title), "=");
        const auto& lines = book.chapter_lines[i];
        if (const std::string command = program_command(lines); !command.empty()) {
            out += "This chapter runs a program: " + utf8_text(command) + "\n\n";
            continue;
        }
        for (const std::string& line : lines)
            out += utf8_text(shown_line(line)) + "\n";
        out += "\n";
    }
    if (book.definition_entries.empty())
        return out;
    heading(out, "Definitions", "=");
    for (size_t k = 0; k < book.definition_entries.size(); ++k) {
        heading(out, utf8_text(book.definition_entries[k].word), "-");
        for (const std::string& line : book.definition_lines[k])
            out += utf8_text(line) + "\n";
        out += "\n";
    }
    return out;
}

} // namespace octavo::pack
