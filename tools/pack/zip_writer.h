// A ZIP archive of stored (uncompressed) entries, as an EPUB container needs it: entries in
// the order added, no extra fields, so that "mimetype" can stand first and plain.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace octavo::pack {

uint32_t crc32_of(const std::vector<uint8_t>& bytes);

class ZipWriter {
public:
    void add(const std::string& name, const std::vector<uint8_t>& bytes);
    void add(const std::string& name, const std::string& text);
    // The archive: every entry, the central directory and its end record.
    std::vector<uint8_t> finish() const;

private:
    struct Entry {
        std::string name;
        uint32_t crc = 0;
        uint32_t size = 0;
        uint32_t offset = 0;
    };
    std::vector<Entry> entries_;
    std::vector<uint8_t> data_;
};

} // namespace octavo::pack
