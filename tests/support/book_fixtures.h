// Books for tests: a stand-in for the reader's image, chapters in readable colours, and
// DOS books of our own making.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "format/byte_reader.h"
#include "pack/binding.h"
#include "pack/book_source.h"
#include "pack/book_writer.h"

namespace octavo::testing {

// Stands in for the reader's executable part: long enough for both summed ranges.
constexpr uint32_t fake_reader_size = 1024;

inline std::vector<uint8_t> fake_reader() { return std::vector<uint8_t>(fake_reader_size, 0x90); }

// A chapter of the given lines with readable colours.
inline pack::ChapterSource chapter(std::string title, std::vector<std::string> lines)
{
    pack::ChapterSource c;
    c.record.title = std::move(title);
    c.record.text_fg = 7;
    c.record.text_bg = 1;
    c.record.emphasis_fg = 14;
    c.record.link_fg = 15;
    c.record.link_bg = 4;
    c.record.status_fg = 0;
    c.record.status_bg = 3;
    c.lines = std::move(lines);
    return c;
}

// A DOS program file of our own making: an MZ header giving the image length, the image,
// then the container with offsets counted for that image and the sum.
inline std::vector<uint8_t> dos_book(const pack::BookSource& book, uint32_t image_length)
{
    std::vector<uint8_t> image(image_length, 0x90);
    ByteWriter header;
    header.raw(std::vector<uint8_t>{'M', 'Z'});
    header.u16(static_cast<uint16_t>(image_length % 512));
    header.u16(static_cast<uint16_t>((image_length + 511) / 512));
    std::copy(header.bytes().begin(), header.bytes().end(), image.begin());
    return pack::bind_container(image, pack::build_container(book, image_length));
}

// Lines "PREFIX1SUFFIX" to "PREFIXcountSUFFIX": each one tells where it stands.
inline std::vector<std::string> numbered_lines(int count, const std::string& prefix = "line ",
                                               const std::string& suffix = "")
{
    std::vector<std::string> lines;
    for (int i = 1; i <= count; ++i)
        lines.push_back(prefix + std::to_string(i) + suffix);
    return lines;
}

} // namespace octavo::testing
