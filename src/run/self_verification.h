// The check of the program file against damage: a sum of the bytes at both ends.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "base/heap.h"
#include "platform/files.h"
#include "screen/screen.h"

namespace octavo {

// True when the sum at the file's end matches its bytes at both ends. A file too short to
// hold them, or one that cannot be read, is a run-time error.
bool program_file_passes(Heap& heap, const std::string& path);
// The same through the file opened already, which stays open.
bool program_file_passes(Heap& heap, BinaryFile& file);

// What a damaged file is told as, where the warning window is not seen.
inline constexpr const char* damaged_file_note = "the book file has failed the self-verification test: it may be damaged";

// Returns when the file passes; otherwise shows the warning and ends the run (exit code 0).
// `display_name` is the path whose name part the windows show.
void verify_program_file(Screen& screen, Heap& heap, const std::string& path, const std::string& display_name,
                         bool silent);
void verify_program_file(Screen& screen, Heap& heap, BinaryFile& file, const std::string& display_name,
                         bool silent);

} // namespace octavo
