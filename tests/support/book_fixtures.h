// Books for tests: a stand-in for the reader's image and chapters in readable colours.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pack/book_source.h"

namespace octavo::testing {

// Stands in for the reader's executable part: long enough for both summed ranges.
constexpr uint32_t fake_reader_size = 1024;

inline std::vector<uint8_t> fake_reader() { return std::vector<uint8_t>(fake_reader_size, 0x90); }

// A chapter of the given lines with readable colours.
inline pack::ChapterSource chapter(std::string title, std::vector<std::string> lines)
{
    pack::ChapterSource c;
    c.record.title = std::move(title);
    c.record.text_fg = 7;
    c.record.text_bg = 1;
    c.record.emphasis_fg = 14;
    c.record.link_fg = 15;
    c.record.link_bg = 4;
    c.record.status_fg = 0;
    c.record.status_bg = 3;
    c.lines = std::move(lines);
    return c;
}

// Lines "PREFIX1SUFFIX" to "PREFIXcountSUFFIX": each one tells where it stands.
inline std::vector<std::string> numbered_lines(int count, const std::string& prefix = "line ",
                                               const std::string& suffix = "")
{
    std::vector<std::string> lines;
    for (int i = 1; i <= count; ++i)
        lines.push_back(prefix + std::to_string(i) + suffix);
    return lines;
}

} // namespace octavo::testing
