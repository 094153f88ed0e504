// The program file sum and the concatenation of reader, container and sum.
#include "pack/binding.h"

#include <limits>
#include <numeric>

#include "pack/book_writer.h"
#include "services/bytes.h"

namespace octavo::pack {

namespace {

constexpr size_t range_size = 512;
constexpr size_t second_range_back = 517; // start of the second range, from the end

uint32_t sum_ranges(std::span<const uint8_t> bytes, size_t final_size)
{
    const auto add = [](uint32_t s, uint8_t b) { return s + b; };
    const auto first = bytes.first(range_size);
    const auto second = bytes.subspan(final_size - second_range_back, range_size);
    const uint32_t s = std::accumulate(first.begin(), first.end(), uint32_t{0}, add);
    return std::accumulate(second.begin(), second.end(), s, add);
}

} // namespace

std::optional<uint32_t> program_file_sum(std::span<const uint8_t> whole_file)
{
    if (whole_file.size() < min_program_file_size)
        return std::nullopt;
    return sum_ranges(whole_file, whole_file.size());
}

std::optional<uint32_t> stored_sum(std::span<const uint8_t> whole_file)
{
    if (whole_file.size() < 4)
        return std::nullopt;
    ByteReader r(whole_file.last(4));
    return r.u32();
}

uint32_t sum_for_binding(std::span<const uint8_t> bytes_without_sum)
{
    const size_t final_size = bytes_without_sum.size() + 4;
    if (final_size < min_program_file_size)
        throw FileTooShort("a program file of " + std::to_string(final_size) +
                           " bytes is too short for the self-check (at least 517)");
    return sum_ranges(bytes_without_sum, final_size);
}

std::vector<uint8_t> bind_container(std::span<const uint8_t> reader, std::span<const uint8_t> container)
{
    ByteWriter w;
    w.raw(reader);
    w.raw(container);
    w.u32(sum_for_binding(w.bytes()));
    return w.take();
}

std::vector<uint8_t> bind_book(std::span<const uint8_t> reader, const BookSource& book)
{
    if (reader.size() > std::numeric_limits<uint32_t>::max())
        throw UnrepresentableBook("the reader is larger than 4 GiB");
    const auto container = build_container(book, static_cast<uint32_t>(reader.size()));
    return bind_container(reader, container);
}

} // namespace octavo::pack
