// ELF64 header and table walk for the image length.
#include "format/elf_image.h"

#include <algorithm>
#include <stdexcept>

#include "format/byte_reader.h"

namespace octavo {

namespace {

// Finds a program's length in its file as the largest end offset that its ELF headers name. Bytes
// come through a ByteSource, so only the header and the tables are fetched; the overload for bytes
// in memory wraps them in such a source. The length starts at the ELF header's size, and the
// section table, sections, program table and segments can then only raise it. A short read, an
// oversized table or an overflowing sum ends the walk with nothing rather than a partial maximum.
constexpr size_t elf_header_size = 64;
constexpr size_t section_header_size = 64;
constexpr size_t program_header_size = 56;
constexpr uint32_t sht_nobits = 8;
// Tables larger than this are not a real program's: refuse rather than read gigabytes.
constexpr uint64_t max_table_bytes = 16u << 20;

uint64_t u64(ByteReader& r)
{
    // The low half is stored first. Two statements fix that order; within one expression the two
    // reads could run either way round.
    const uint64_t low = r.u32();
    const uint64_t high = r.u32();
    return low | (high << 32);
}

std::optional<uint64_t> checked_end(uint64_t offset, uint64_t size)
{
    // Compares by subtraction, which cannot wrap: at offset UINT64_MAX - 3 a size of 3 still
    // passes and a size of 4 is refused.
    if (offset > UINT64_MAX - size)
        return std::nullopt;
    return offset + size;
}

std::optional<std::vector<uint8_t>> read_exact(const ByteSource& read_at, uint64_t offset, uint64_t count)
{
    // Checked before the source is called, so a corrupt count never becomes a huge request.
    if (count > max_table_bytes)
        return std::nullopt;
    auto bytes = read_at(offset, static_cast<size_t>(count));
    if (bytes.size() < count)
        return std::nullopt;
    bytes.resize(static_cast<size_t>(count));
    return bytes;
}

bool has_elf_magic(std::span<const uint8_t> start)
{
    return start.size() >= 4 && start[0] == 0x7F && start[1] == 'E' && start[2] == 'L' && start[3] == 'F';
}

} // namespace

bool starts_as_elf(const ByteSource& read_at) { return has_elf_magic(read_at(0, 4)); }

std::optional<uint64_t> elf_image_length(const ByteSource& read_at)
{
    const auto header = read_exact(read_at, 0, elf_header_size);
    if (!header)
        return std::nullopt;
    const auto& h = *header;
    if (!has_elf_magic(h) || h[4] != 2 /* 64-bit */ || h[5] != 1 /* little-endian */)
        return std::nullopt;

    // 0x20 is where the program table's offset stands in an ELF64 header. The fields follow
    // without gaps, so reads whose value is dropped must stay: they move the reader on.
    ByteReader r(std::span<const uint8_t>(h).subspan(0x20));
    const uint64_t phoff = u64(r);
    const uint64_t shoff = u64(r);
    r.u32(); // e_flags
    const uint16_t ehsize = r.u16();
    const uint16_t phentsize = r.u16();
    uint64_t phnum = r.u16();
    const uint16_t shentsize = r.u16();
    uint64_t shnum = r.u16();

    uint64_t length = std::max<uint64_t>(ehsize, elf_header_size);

    if (shoff != 0) {
        if (shentsize < section_header_size)
            return std::nullopt;
        if (shnum == 0) {
            // More than 0xff00 sections: the real count is in the first section's size.
            const auto first = read_exact(read_at, shoff, section_header_size);
            if (!first)
                return std::nullopt;
            ByteReader fr(std::span<const uint8_t>(*first).subspan(0x20));
            shnum = u64(fr);
        }
        // The product can wrap when shnum came from the 64-bit size field, but the division test
        // then refuses it before table_end is used. With 64-byte entries the limit is 262144
        // sections.
        const auto table_end = checked_end(shoff, shnum * shentsize);
        if (!table_end || shnum > max_table_bytes / shentsize)
            return std::nullopt;
        length = std::max(length, *table_end);
        const auto table = read_exact(read_at, shoff, shnum * shentsize);
        if (!table)
            return std::nullopt;
        for (uint64_t i = 0; i < shnum; ++i) {
            // Steps by the file's own entry size, which may exceed 64, and reads just the 64 bytes
            // known here.
            ByteReader sr(std::span<const uint8_t>(*table).subspan(i * shentsize, section_header_size));
            sr.u32(); // sh_name
            const uint32_t type = sr.u32();
            u64(sr);  // sh_flags
            u64(sr);  // sh_addr
            const uint64_t offset = u64(sr);
            const uint64_t size = u64(sr);
            // Neither kind has bytes in the file. Counting a no-bits section would push the end
            // too far, and the size of the type 0 first section may be the section count.
            if (type == sht_nobits || type == 0)
                continue;
            const auto end = checked_end(offset, size);
            if (!end)
                return std::nullopt;
            length = std::max(length, *end);
        }
    }

    if (phoff != 0 && phnum != 0) {
        if (phentsize < program_header_size || phnum > max_table_bytes / phentsize)
            return std::nullopt;
        const auto table_end = checked_end(phoff, phnum * phentsize);
        if (!table_end)
            return std::nullopt;
        length = std::max(length, *table_end);
        const auto table = read_exact(read_at, phoff, phnum * phentsize);
        if (!table)
            return std::nullopt;
        for (uint64_t i = 0; i < phnum; ++i) {
            ByteReader pr(std::span<const uint8_t>(*table).subspan(i * phentsize, program_header_size));
            pr.u32(); // p_type
            pr.u32(); // p_flags
            const uint64_t offset = u64(pr);
            u64(pr);  // p_vaddr
            u64(pr);  // p_paddr
            // The size in the file, not in memory, which can be larger for zero-filled data.
            const uint64_t filesz = u64(pr);
            const auto end = checked_end(offset, filesz);
            if (!end)
                return std::nullopt;
            length = std::max(length, *end);
        }
    }
    return length;
}

std::optional<uint64_t> elf_image_length(std::span<const uint8_t> file_start_or_whole)
{
    return elf_image_length([file_start_or_whole](uint64_t offset, size_t count) {
        // Must come before subspan, whose offset may not exceed the size. An empty result makes
        // read_exact fail.
        if (offset >= file_start_or_whole.size())
            return std::vector<uint8_t>{};
        const auto rest = file_start_or_whole.subspan(static_cast<size_t>(offset));
        const auto part = rest.first(std::min(count, rest.size()));
        return std::vector<uint8_t>(part.begin(), part.end());
    });
}

} // namespace octavo
