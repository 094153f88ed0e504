// The book's character set from a raw 4096-byte file or a PSF console font.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace octavo::pack {

constexpr size_t font_size = 4096; // 256 patterns of 16 rows, 8 pixels wide

// The 4096 pattern bytes, or nothing with `error` saying what shape the file has instead.
// Accepted: exactly 4096 raw bytes, whatever they begin with; PSF1 or PSF2 with 256 glyphs of 8x16 (a PSF1 with a
// Unicode table, or a PSF2 with any header size and table, is fine).
std::optional<std::vector<uint8_t>> font_patterns(std::span<const uint8_t> file, std::string& error);

} // namespace octavo::pack
