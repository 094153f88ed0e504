// Books for tests: a stand-in for the reader's image, chapters in readable colours, and
// DOS books of our own making.
#pragma once

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "format/byte_reader.h"
#include "format/reader_mark.h"
#include "pack/binding.h"
#include "pack/book_source.h"
#include "pack/book_writer.h"

namespace octavo::testing {

// Stands in for the reader's executable part: long enough for both summed ranges.
constexpr uint32_t fake_reader_size = 1024;

inline std::vector<uint8_t> fake_reader() { return std::vector<uint8_t>(fake_reader_size, 0x90); }

// A program of one 4 KiB segment, for the commands that bind a book to a reader file: the
// test program would do, but it is tens of megabytes, copied and hashed again and again.
// It carries the reader's mark, as the reader does, unless `marked` is false: then it is
// any other program.
inline std::vector<uint8_t> small_program(bool marked = true)
{
    std::vector<uint8_t> file(4096, 0x90);
    const auto put = [&](size_t at, uint64_t value, int size) {
        for (int i = 0; i < size; ++i)
            file[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
    };
    const uint8_t ident[16] = {0x7F, 'E', 'L', 'F', 2, 1, 1};
    std::copy(std::begin(ident), std::end(ident), file.begin());
    put(16, 2, 2);        // an executable
    put(18, 62, 2);       // for x86-64
    put(20, 1, 4);
    put(24, 0x401000, 8); // entry
    put(32, 64, 8);       // program headers right after this header
    put(40, 0, 8);        // no section headers
    put(48, 0, 4);
    put(52, 64, 2);
    put(54, 56, 2);
    put(56, 1, 2);        // one program header
    put(58, 64, 2);
    put(60, 0, 2);
    put(62, 0, 2);
    put(64, 1, 4);        // PT_LOAD, readable and executable, the whole file
    put(68, 5, 4);
    put(72, 0, 8);
    put(80, 0x400000, 8);
    put(88, 0x400000, 8);
    put(96, file.size(), 8);
    put(104, file.size(), 8);
    put(112, 0x1000, 8);
    if (marked)
        std::copy(reader_mark.begin(), reader_mark.end(), file.begin() + 2048);
    return file;
}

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
