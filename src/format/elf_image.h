// Where the reader's own ELF image ends in its program file: the book starts there.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace octavo {

// Reads up to `count` bytes at `offset` of a file; fewer (or none) at its end.
using ByteSource = std::function<std::vector<uint8_t>(uint64_t offset, size_t count)>;

// The largest end among the ELF section header table, the sections that occupy file
// space and the program segments. Nothing when the file is not a 64-bit little-endian
// ELF file or its headers or tables are cut off or point outside 64-bit arithmetic.
// Only the ELF header and the two tables are read, never the book behind the image.
std::optional<uint64_t> elf_image_length(const ByteSource& read_at);

// Whether the file begins with the ELF magic number, whatever its tables hold.
bool starts_as_elf(const ByteSource& read_at);

// The same over bytes in memory: the start of the file (as far as the tables reach) or
// the whole of it.
std::optional<uint64_t> elf_image_length(std::span<const uint8_t> file_start_or_whole);

} // namespace octavo
