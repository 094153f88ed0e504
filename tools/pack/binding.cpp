// The program file sum and the concatenation of reader, container and sum.
#include "pack/binding.h"

#include <limits>

#include "format/byte_reader.h"
#include "pack/book_writer.h"

namespace octavo::pack {

// Treats the joined bytes as a reader with an empty container, so both overloads give the same sum
// for the same bytes.
uint32_t sum_for_binding(std::span<const uint8_t> bytes_without_sum)
{
    return sum_for_binding(bytes_without_sum, {});
}

uint32_t sum_for_binding(std::span<const uint8_t> reader, std::span<const uint8_t> container)
{
    // The 4 counts the sum not yet appended, because the second range is measured back from the
    // end of the finished file.
    const size_t final_size = reader.size() + container.size() + 4;
    // Must come before the ranges are formed: the unsigned subtraction of second_range_back would
    // wrap on a short file.
    if (final_size < min_program_file_size)
        throw FileTooShort("a program file of " + std::to_string(final_size) +
                           " bytes is too short for the self-check (at least 517)");
    // Only the two covered ranges are joined, never the whole file.
    const auto range = [&](size_t from) {
        std::vector<uint8_t> bytes;
        // A range may cross the seam: with a 300-byte reader, i = 310 reads container[10]. Neither
        // range may reach the final four bytes, which exist in neither span.
        for (size_t i = from; i < from + sum_range_size; ++i)
            bytes.push_back(i < reader.size() ? reader[i] : container[i - reader.size()]);
        return bytes;
    };
    return byte_sum(range(0)) + byte_sum(range(final_size - second_range_back));
}

std::vector<uint8_t> with_sum(std::vector<uint8_t> bytes_without_sum)
{
    const uint32_t sum = sum_for_binding(bytes_without_sum);
    // A sum of 0x123 is appended as 23 01 00 00.
    for (int i = 0; i < 4; ++i) // little-endian, as the reader reads it
        bytes_without_sum.push_back(static_cast<uint8_t>(sum >> (8 * i)));
    return bytes_without_sum;
}

std::vector<uint8_t> bind_container(std::span<const uint8_t> reader, std::span<const uint8_t> container)
{
    std::vector<uint8_t> file(reader.begin(), reader.end());
    file.insert(file.end(), container.begin(), container.end());
    return with_sum(std::move(file));
}

std::vector<uint8_t> bind_book(std::span<const uint8_t> reader, const BookSource& book)
{
    // Without this check the cast below would drop the high bits, turning 4 GiB + 5 into 5.
    if (reader.size() > std::numeric_limits<uint32_t>::max())
        throw UnrepresentableBook("the reader is larger than 4 GiB");
    const auto container = build_container(book, static_cast<uint32_t>(reader.size()));
    return bind_container(reader, container);
}

} // namespace octavo::pack
