// Stored ZIP entries with their CRC-32, written little-endian field by field.
#include "pack/zip_writer.h"

#include <array>

namespace octavo::pack {

namespace {

// Builds a ZIP archive in memory, its entries uncompressed. Each add appends a local header, the
// name and the content, and remembers checksum, size and offset; finish repeats these in the
// central directory and closes with the end record. Sizes and offsets are 32-bit fields, name
// lengths and the entry count 16-bit.
constexpr uint16_t version_needed = 20;
constexpr uint16_t dos_date_1980 = (0 << 9) | (1 << 5) | 1; // 1 January 1980: no time is kept

void u16(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void u32(std::vector<uint8_t>& out, uint32_t v)
{
    // Low byte first: 0x04034b50 goes out as 50 4B 03 04, the "PK" signature.
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void text(std::vector<uint8_t>& out, const std::string& s) { out.insert(out.end(), s.begin(), s.end()); }

} // namespace

uint32_t crc32_of(const std::vector<uint8_t>& bytes)
{
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            // This is the reflected form of the polynomial, so bits leave at the low end.
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    // Starting from all ones makes leading zero bytes count; empty input gives 0.
    uint32_t crc = 0xFFFFFFFFu;
    for (const uint8_t b : bytes)
        crc = table[(crc ^ b) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

void ZipWriter::add(const std::string& name, const std::string& content)
{
    add(name, std::vector<uint8_t>(content.begin(), content.end()));
}

void ZipWriter::add(const std::string& name, const std::vector<uint8_t>& bytes)
{
    // The offset must be taken before the header is appended, as it points to the header's first
    // byte.
    Entry e{name, crc32_of(bytes), static_cast<uint32_t>(bytes.size()), static_cast<uint32_t>(data_.size())};
    u32(data_, 0x04034b50);
    u16(data_, version_needed);
    u16(data_, 0x0800); // names in UTF-8
    u16(data_, 0);      // stored
    u16(data_, 0);
    u16(data_, dos_date_1980);
    u32(data_, e.crc);
    // Compressed and uncompressed size, equal because the content is stored.
    u32(data_, e.size);
    u32(data_, e.size);
    u16(data_, static_cast<uint16_t>(name.size()));
    u16(data_, 0);
    text(data_, name);
    data_.insert(data_.end(), bytes.begin(), bytes.end());
    entries_.push_back(std::move(e));
}

std::vector<uint8_t> ZipWriter::finish() const
{
    // Working on a copy leaves the writer unchanged, so entries can still be added and finish
    // called again.
    std::vector<uint8_t> out = data_;
    const auto directory_start = static_cast<uint32_t>(out.size());
    for (const Entry& e : entries_) {
        u32(out, 0x02014b50);
        u16(out, version_needed);
        u16(out, version_needed);
        u16(out, 0x0800);
        u16(out, 0);
        u16(out, 0);
        u16(out, dos_date_1980);
        u32(out, e.crc);
        u32(out, e.size);
        u32(out, e.size);
        u16(out, static_cast<uint16_t>(e.name.size()));
        u16(out, 0); // extra
        u16(out, 0); // comment
        u16(out, 0); // disk
        u16(out, 0); // internal attributes
        u32(out, 0); // external attributes
        u32(out, e.offset);
        text(out, e.name);
    }
    // Measured before the end record is written, which is not part of the directory.
    const auto directory_size = static_cast<uint32_t>(out.size()) - directory_start;
    u32(out, 0x06054b50);
    u16(out, 0);
    u16(out, 0);
    // Entries on this disk, then in total: the same for a single-part archive.
    u16(out, static_cast<uint16_t>(entries_.size()));
    u16(out, static_cast<uint16_t>(entries_.size()));
    u32(out, directory_size);
    u32(out, directory_start);
    u16(out, 0);
    return out;
}

} // namespace octavo::pack
