// Where a book starts in a program file: behind a Linux reader's ELF image, or behind a DOS
// program's image as its MZ header gives its length.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "format/elf_image.h"

namespace octavo {

// The image length of an MZ header (pages of 512 bytes, the last one partly used);
// nothing without the header.
std::optional<uint64_t> mz_image_length(std::span<const uint8_t> file_start);

struct BookStart {
    uint64_t offset = 0;
    bool dos = false;
};
// The ELF image's end, else the MZ image's; nothing when the file is neither program.
std::optional<BookStart> find_book_start(std::span<const uint8_t> file);
std::optional<BookStart> find_book_start(const ByteSource& read_at);

// Whether a container can start at `start` of a DOS program file of `file_size` bytes whose
// byte there is `chapter_count`: behind the MZ header, with room for the container's
// prefix and the sum, and a chapter count the format holds. An MZ image length is only a
// program's own claim, so it is tried before a book is taken to start there.
bool dos_book_can_start(uint64_t start, uint64_t file_size, uint8_t chapter_count);

} // namespace octavo
