// Raw and PSF fonts.
#include "pack/font_file.h"

#include "format/byte_reader.h"

namespace octavo::pack {

namespace {

// Takes the 4096 pattern bytes out of a font file, or says why it cannot. font_patterns tries the
// exact raw size first, then the PSF1 and PSF2 magics, then gzip, which it knows just to give a
// better message. Both PSF branches check the shape in the header before patterns_at copies the
// glyphs from behind it.
constexpr uint8_t psf1_magic[2] = {0x36, 0x04};
constexpr uint8_t psf1_512_glyphs = 0x01;
constexpr uint8_t psf2_magic[4] = {0x72, 0xB5, 0x4A, 0x86};

bool starts_with(std::span<const uint8_t> file, std::span<const uint8_t> magic)
{
    // The size is compared first, so that a file shorter than the magic is not read past its end.
    return file.size() >= magic.size() && std::equal(magic.begin(), magic.end(), file.begin());
}

std::optional<std::vector<uint8_t>> patterns_at(std::span<const uint8_t> file, size_t offset,
                                                std::string& error)
{
    // The first test keeps the subtraction from wrapping below zero. With 5000 bytes and an offset
    // of 1000, 4000 are left, fewer than 4096, and the file is refused. Bytes after the glyphs are
    // ignored.
    if (file.size() < offset || file.size() - offset < font_size) {
        error = "the font file ends inside its glyphs";
        return std::nullopt;
    }
    const auto p = file.subspan(offset, font_size);
    return std::vector<uint8_t>(p.begin(), p.end());
}

std::string shape(uint32_t glyphs, uint32_t width, uint32_t height)
{
    return std::to_string(glyphs) + " glyphs of " + std::to_string(width) + "x" + std::to_string(height);
}

} // namespace

std::optional<std::vector<uint8_t>> font_patterns(std::span<const uint8_t> file, std::string& error)
{
    const std::string wanted = "; the book's character set needs 256 glyphs of 8x16";
    // The size decides before any magic: a PSF of 256 glyphs of 8x16 is longer than 4096
    // bytes, so a file of exactly that size is a raw font whatever its first glyph holds.
    if (file.size() == font_size)
        return std::vector<uint8_t>(file.begin(), file.end());
    if (starts_with(file, psf1_magic)) {
        if (file.size() < 4) {
            error = "the PSF1 header is cut off";
            return std::nullopt;
        }
        // Byte 2 holds the mode bits and byte 3 the height. PSF1 stores no width: it is always 8.
        const uint32_t glyphs = (file[2] & psf1_512_glyphs) ? 512 : 256;
        const uint32_t height = file[3];
        if (glyphs != 256 || height != 16) {
            error = "a PSF1 font of " + shape(glyphs, 8, height) + wanted;
            return std::nullopt;
        }
        return patterns_at(file, 4, error);
    }
    if (starts_with(file, psf2_magic)) {
        if (file.size() < 32) {
            error = "the PSF2 header is cut off";
            return std::nullopt;
        }
        // Seven 32-bit fields fill the 28 bytes after the magic. They are read in file order, so
        // the unused ones must be read too.
        ByteReader r(file.subspan(4, 28));
        r.u32(); // version
        const uint32_t header_size = r.u32();
        r.u32(); // flags
        const uint32_t glyphs = r.u32();
        const uint32_t bytes_per_glyph = r.u32();
        const uint32_t height = r.u32();
        const uint32_t width = r.u32();
        // A row 8 pixels wide takes one byte, so 16 rows make 16 bytes per glyph.
        if (glyphs != 256 || height != 16 || width != 8 || bytes_per_glyph != 16) {
            error = "a PSF2 font of " + shape(glyphs, width, height) + wanted;
            return std::nullopt;
        }
        // The header gives its own size, so the glyphs may start later than byte 32; patterns_at
        // checks that offset against the file.
        return patterns_at(file, header_size, error);
    }
    if (file.size() >= 2 && file[0] == 0x1F && file[1] == 0x8B) {
        error = "the font is compressed (gzip); uncompress it first";
        return std::nullopt;
    }
    error = "a raw font must be exactly 4096 bytes (256 patterns of 16 rows), not " + std::to_string(file.size());
    return std::nullopt;
}

} // namespace octavo::pack
