// The sum that guards a program file against damage: its first 512 bytes and the 512
// bytes that end five bytes before its end, added up; the file's last four bytes hold it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace octavo {

constexpr size_t sum_range_size = 512;
// The second range starts this far before the end of the file.
constexpr size_t second_range_back = 517;
// Both ranges must lie inside the file.
constexpr size_t min_program_file_size = second_range_back;

uint32_t byte_sum(std::span<const uint8_t> bytes);

// The sum over the covered ranges of a file of `final_size` bytes that `bytes` begins
// (at least up to the end of its second range).
uint32_t covered_sum(std::span<const uint8_t> bytes, size_t final_size);

// The sum over the covered ranges of a complete program file; nothing for a file shorter
// than 517 bytes, which cannot be checked at all.
std::optional<uint32_t> program_file_sum(std::span<const uint8_t> whole_file);

// The value stored in the last four bytes; nothing for a file shorter than four bytes.
std::optional<uint32_t> stored_sum(std::span<const uint8_t> whole_file);

} // namespace octavo
