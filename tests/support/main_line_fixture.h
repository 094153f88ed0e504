// What runs of the reader's main line leave behind: the text of a standard stream, and the
// screens the reader presented.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace octavo::testing {

// All that was written to `f`, a temporary file standing for a standard stream.
inline std::string stream_text(std::FILE* f)
{
    std::fflush(f);
    std::rewind(f);
    std::string s;
    for (int c; (c = std::fgetc(f)) != EOF;)
        s.push_back(static_cast<char>(c));
    return s;
}

// Whether any row of any of `screens` holds `text` (PC characters).
inline bool any_screen_shows(const std::vector<VideoMemory>& screens, const std::string& text)
{
    for (const VideoMemory& v : screens)
        for (int row = 1; row <= screen_rows; ++row) {
            std::string s;
            for (int col = 1; col <= screen_cols; ++col)
                s.push_back(static_cast<char>(v.at(col, row).ch));
            if (s.find(text) != std::string::npos)
                return true;
        }
    return false;
}

} // namespace octavo::testing
