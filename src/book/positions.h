// Reading positions: the top line of each chapter when it was left, kept in a .BMK file.
#pragma once

#include <cstdint>
#include <optional>
#include <bitset>
#include <string>

#include "base/heap.h"

namespace octavo {

constexpr size_t positions_file_size = 500;

// The directory of a book's positions under the user's state directory.
constexpr const char* positions_directory_name = "octavo";

struct ReadingPositions {
    HeapBlock block;                 // 250 signed 16-bit values, little-endian, chapter 1 first
    std::string file_name;           // the file's path: NAME.BMK, in `directory` or the current one
    std::string directory;           // made (mode 0700) by the first save; empty: the current directory
    std::bitset<250> unsaved;        // the chapters this run stored since its last save

    int16_t get(int chapter) const;
    void set(int chapter, int16_t top_line);
};

// Names the file of the book run as `argument0` and reads it when it is there: NAME8.BMK of
// the name cut to eight characters in the current directory when a regular file of that
// name is there already (positions kept beside an old book), else the whole name's NAME.BMK
// in `state_home`/octavo; without a state home, NAME8.BMK in the current directory. A
// symbolic link is followed only in the state directory and only when it is the user's
// own; any other is read as no file and replaced by the next save.
void load_positions(ReadingPositions& positions, const std::string& argument0,
                    const std::optional<std::string>& state_home = std::nullopt);
// Writes the positions this run stored since its last save over those in the file now, so
// that another reader of the same book keeps the chapters it stored meanwhile, even one this
// run left earlier. Saves of two readers take turns.
void save_positions(ReadingPositions& positions);

} // namespace octavo
