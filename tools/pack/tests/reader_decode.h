// Coded text read back through the reader's own decoder, as the reader would show it.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "format/decoder.h"

namespace octavo::pack {

inline std::vector<std::string> decode(std::span<const uint8_t> coded, const CodeTable& table)
{
    std::vector<uint8_t> area(line_table_size, 0);
    LineArea lines(area);
    const int count = decode_lines(lines, coded, table);
    std::vector<std::string> out;
    for (int n = 1; n <= count; ++n)
        out.emplace_back(lines.line(n));
    return out;
}

} // namespace octavo::pack
