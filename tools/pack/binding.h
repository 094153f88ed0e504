// Binding a book to the reader: reader image, container, and the 4-byte sum that the
// reader's self-check compares.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <vector>

#include "pack/book_source.h"

namespace octavo::pack {

// The self-check needs both of its 512-byte ranges inside the file.
constexpr size_t min_program_file_size = 517;

struct FileTooShort : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The sum over the covered ranges of a complete program file of `size` bytes: bytes 0..511
// and bytes size-517 .. size-6. Nothing for a file shorter than 517 bytes, which the
// reader cannot check at all (its reads would fail).
std::optional<uint32_t> program_file_sum(std::span<const uint8_t> whole_file);

// The value stored in the last four bytes; nothing for a file shorter than four bytes.
std::optional<uint32_t> stored_sum(std::span<const uint8_t> whole_file);

// The sum to append to `bytes_without_sum` so that the file they begin passes the check.
// The final file is four bytes longer, which moves its second range. Throws FileTooShort
// when the final file would be shorter than 517 bytes.
uint32_t sum_for_binding(std::span<const uint8_t> bytes_without_sum);

// The program file: `reader` exactly as given (it must be the reader's image alone; its
// length becomes book_offset), the container, and the sum.
std::vector<uint8_t> bind_book(std::span<const uint8_t> reader, const BookSource& book);

// The same for a container that already holds offsets for book_offset = reader.size().
std::vector<uint8_t> bind_container(std::span<const uint8_t> reader, std::span<const uint8_t> container);

} // namespace octavo::pack
