// Reading and writing the definitions source.
#include "pack/definitions_file.h"

namespace octavo::pack {

namespace {

// Turns the definitions source into entries and back. Parsing is one pass: a heading opens an
// entry, the lines up to the next heading go to it, and its blank lines at the end are cut when
// that heading or the end of the input closes it. The writer puts one empty line between entries,
// which the same cut takes off again.
bool is_heading(const std::string& line) { return line.starts_with("=="); }

bool blank(const std::string& line) { return line.find_first_not_of(' ') == std::string::npos; }

} // namespace

DefinitionsText parse_definitions(const std::vector<std::string>& lines, const std::string& file_name,
                                  Problems& problems)
{
    DefinitionsText out;
    // Does nothing before the first heading, when there is no entry to trim.
    const auto close_entry = [&] {
        if (out.entries.empty())
            return;
        auto& body = out.entries.back().lines;
        while (!body.empty() && blank(body.back()))
            body.pop_back();
    };
    for (size_t i = 0; i < lines.size(); ++i) {
        const auto& line = lines[i];
        if (is_heading(line)) {
            close_entry();
            // One space at most is dropped in front: "==modem" and "== modem" give the same word,
            // while a second space stays part of it.
            std::string word = line.substr(2);
            if (word.starts_with(' '))
                word.erase(0, 1);
            while (word.ends_with(' '))
                word.pop_back();
            // The entry is added all the same, so its lines do not fall to the definition before
            // it.
            if (word.empty())
                problems.add(place_in(file_name, i + 1), "a heading needs a word after \"== \"");
            DefinitionSource entry;
            entry.word = word;
            out.entries.push_back(std::move(entry));
            out.heading_lines.push_back(i + 1);
        } else if (out.entries.empty()) {
            if (!blank(line))
                problems.add(place_in(file_name, i + 1),
                             "text before the first heading (a definition starts with \"== word\")");
        } else {
            out.entries.back().lines.push_back(line);
        }
    }
    close_entry();
    return out;
}

std::vector<std::string> definitions_lines(const std::vector<DefinitionSource>& entries)
{
    std::vector<std::string> out;
    for (size_t k = 0; k < entries.size(); ++k) {
        if (k > 0)
            out.emplace_back();
        out.push_back(std::string(definition_heading) + entries[k].word);
        out.insert(out.end(), entries[k].lines.begin(), entries[k].lines.end());
    }
    return out;
}

} // namespace octavo::pack
