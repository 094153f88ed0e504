// Binding a book to the reader: reader image, container, and the 4-byte sum that the
// reader's self-check compares.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <vector>

#include "format/program_sum.h"
#include "pack/book_source.h"

namespace octavo::pack {

struct FileTooShort : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The sum to append to `bytes_without_sum` so that the file they begin passes the check.
// The final file is four bytes longer, which moves its second range. Throws FileTooShort
// when the final file would be shorter than 517 bytes.
uint32_t sum_for_binding(std::span<const uint8_t> bytes_without_sum);
// The same for the reader followed by the container, without joining them.
uint32_t sum_for_binding(std::span<const uint8_t> reader, std::span<const uint8_t> container);

// `bytes_without_sum` with that sum behind them.
std::vector<uint8_t> with_sum(std::vector<uint8_t> bytes_without_sum);

// The program file: `reader` exactly as given (it must be the reader's image alone; its
// length becomes book_offset), the container, and the sum.
std::vector<uint8_t> bind_book(std::span<const uint8_t> reader, const BookSource& book);

// The same for a container that already holds offsets for book_offset = reader.size().
std::vector<uint8_t> bind_container(std::span<const uint8_t> reader, std::span<const uint8_t> container);

} // namespace octavo::pack
