// The program-file sum, for the reader's self-check and the builder alike.
#include "format/program_sum.h"

#include "format/byte_reader.h"

namespace octavo {

// Sums bytes as unsigned values over the two ranges that guard a program file, and reads the
// stored sum from its tail for comparison.
uint32_t byte_sum(std::span<const uint8_t> bytes)
{
    uint32_t sum = 0;
    for (uint8_t b : bytes)
        sum += b;
    return sum;
}

uint32_t covered_sum(std::span<const uint8_t> bytes, size_t final_size)
{
    // The ranges may overlap: in a file of 600 bytes the second starts at 83, so bytes 83 to 511
    // count twice.
    return byte_sum(bytes.first(sum_range_size)) +
           byte_sum(bytes.subspan(final_size - second_range_back, sum_range_size));
}

std::optional<uint32_t> program_file_sum(std::span<const uint8_t> whole_file)
{
    if (whole_file.size() < min_program_file_size)
        return std::nullopt;
    return covered_sum(whole_file, whole_file.size());
}

std::optional<uint32_t> stored_sum(std::span<const uint8_t> whole_file)
{
    if (whole_file.size() < 4)
        return std::nullopt;
    return ByteReader(whole_file.last(4)).u32();
}

} // namespace octavo
