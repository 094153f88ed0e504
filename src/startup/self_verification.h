// The check of the program file against damage: a sum of the bytes at both ends.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace octavo {

struct Reader;

// The covered ranges are the first 512 bytes and the 512 bytes that end five bytes before
// the end of the file; the file's last four bytes hold the expected sum of both.
uint32_t byte_sum(std::span<const uint8_t> bytes);

// Returns when the file passes; otherwise shows the warning and ends the run (exit code 0).
// `display_name` is the path whose name part the windows show.
void verify_program_file(Reader& r, const std::string& path, const std::string& display_name, bool silent);

} // namespace octavo
