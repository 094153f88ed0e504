// Reading positions: the top line of each chapter when it was left, kept in a .BMK file.
#pragma once

#include <cstdint>
#include <string>

#include "base/heap.h"

namespace octavo {

constexpr size_t positions_file_size = 500;

struct ReadingPositions {
    HeapBlock block;                 // 250 signed 16-bit values, little-endian, chapter 1 first
    std::string file_name;           // name part of the program file + ".BMK"

    int16_t get(int chapter) const;
    void set(int chapter, int16_t top_line);
};

// Names the file after `argument0` and reads it when it is there.
void load_positions(ReadingPositions& positions, const std::string& argument0);
void save_positions(const ReadingPositions& positions);

} // namespace octavo
