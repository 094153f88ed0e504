// Reading positions: the top line of each chapter when it was left, kept in a .BMK file.
#pragma once

#include <cstdint>
#include <string>

#include "services/heap.h"

namespace octavo {

struct Reader;
struct ViewerState;

constexpr size_t positions_file_size = 500;

struct ReadingPositions {
    HeapBlock block;                 // 250 signed 16-bit values, little-endian, chapter 1 first
    std::string file_name;           // name part of the program file + ".BMK"

    int16_t get(int chapter) const;
    void set(int chapter, int16_t top_line);
};

void load_positions(Reader& r);
void save_positions(Reader& r);
void resume_prompt(Reader& r, ViewerState& state);

} // namespace octavo
