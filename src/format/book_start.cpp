// Finding the container behind a Linux or a DOS program.
#include "format/book_start.h"

#include "format/book_records.h"
#include "format/byte_reader.h"

namespace octavo {

namespace {

constexpr size_t mz_header_read = 6;  // the signature and the two page counts
constexpr uint64_t mz_header_size = 28;
constexpr uint64_t sum_size = 4;

} // namespace

std::optional<uint64_t> mz_image_length(std::span<const uint8_t> file)
{
    // The size is tested before the signature bytes are read; either order of the two letters is
    // accepted.
    if (file.size() < mz_header_read || !((file[0] == 'M' && file[1] == 'Z') || (file[0] == 'Z' && file[1] == 'M')))
        return std::nullopt;
    ByteReader r(file.subspan(2, 4));
    const uint16_t last_page = r.u16();
    const uint16_t pages = r.u16();
    const uint64_t full = uint64_t{pages} * 512;
    if (last_page == 0 || last_page >= 512)
        return full;
    // With 3 pages and 100 bytes in the last, the image is 1536 - 512 + 100 = 1124 bytes; a
    // last-page count of 0 gives the full 1536. No pages with a partial last one gives 0 instead
    // of wrapping below zero.
    return full >= 512 ? full - 512 + last_page : 0;
}

std::optional<BookStart> find_book_start(std::span<const uint8_t> file)
{
    if (auto elf = elf_image_length(file))
        return BookStart{*elf, false};
    if (auto mz = mz_image_length(file))
        return BookStart{*mz, true};
    return std::nullopt;
}

std::optional<BookStart> find_book_start(const ByteSource& read_at)
{
    if (auto elf = elf_image_length(read_at))
        return BookStart{*elf, false};
    // Six bytes are enough for the length, so the program is not read whole.
    if (auto mz = mz_image_length(read_at(0, mz_header_read)))
        return BookStart{*mz, true};
    return std::nullopt;
}

bool dos_book_can_start(uint64_t start, uint64_t file_size, uint8_t chapter_count)
{
    // A start at 1000 needs a file of at least 1000 + 9 + 4 = 1013 bytes.
    return start >= mz_header_size && start + container_prefix_size + sum_size <= file_size && chapter_count != 0 &&
           chapter_count <= max_chapters;
}

} // namespace octavo
