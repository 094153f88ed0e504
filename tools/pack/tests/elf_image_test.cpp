// The ELF image length, on synthetic headers and on real programs.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "format/byte_reader.h"
#include "format/elf_image.h"
#include "pack/reader_file.h"

using namespace octavo;
using octavo::pack::loadable_image;

namespace {

// Checks where an ELF program ends inside a longer file, and what is kept of it when it becomes
// the front of a book. Most inputs are synthetic: elf() writes a header and the two tables from
// short lists of segments and sections, so a case can place each end where it wants.
// elf_image_length must find the end of everything the headers describe, while loadable_image
// keeps only what is needed to run. The two meet in one rule, checked repeatedly: the length of a
// trimmed image is its own size. Real programs then confirm both.
struct Section {
    uint32_t type;
    // Written into the table as they stand. No content is made for them, so a section may claim
    // bytes that the file does not have.
    uint64_t offset, size;
};
struct Segment {
    uint64_t offset, filesz;
};

void put64(ByteWriter& w, uint64_t v)
{
    // The low half goes first, as little-endian order wants: 0x1122334455667788 is written as
    // 0x55667788, then 0x11223344.
    w.u32(static_cast<uint32_t>(v));
    w.u32(static_cast<uint32_t>(v >> 32));
}

// An ELF64 file of `file_size` bytes with the given tables at phoff and shoff.
std::vector<uint8_t> elf(uint64_t phoff, const std::vector<Segment>& segments, uint64_t shoff,
                         const std::vector<Section>& sections, size_t file_size)
{
    ByteWriter w;
    // Byte 4 is the class, 2 for 64-bit, and byte 5 the byte order, 1 for little-endian. The
    // refusal test changes just these and a letter of the magic.
    w.raw(std::vector<uint8_t>{0x7F, 'E', 'L', 'F', 2, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    w.u16(2);  // executable
    w.u16(62); // x86-64
    w.u32(1);
    put64(w, 0x401000);
    put64(w, phoff);
    put64(w, shoff);
    w.u32(0);
    // The sizes of the header and of one entry in each table, 64, 56 and 64, must agree with the
    // steps of 56 and 64 with which the entries are placed below.
    w.u16(64);
    w.u16(56);
    w.u16(static_cast<uint16_t>(segments.size()));
    w.u16(64);
    w.u16(static_cast<uint16_t>(sections.size()));
    w.u16(0);
    auto bytes = w.take();
    bytes.resize(std::max<size_t>(file_size, 64), 0);
    // Puts a record at its place and lengthens the file if it would run over the end, so file_size
    // is a minimum and a table is never cut short here.
    const auto place = [&](uint64_t at, const std::vector<uint8_t>& rec) {
        if (at + rec.size() > bytes.size())
            bytes.resize(at + rec.size());
        std::copy(rec.begin(), rec.end(), bytes.begin() + static_cast<long>(at));
    };
    for (size_t i = 0; i < segments.size(); ++i) {
        ByteWriter p;
        // Type 1 is a loadable segment, and flags 5 let it be read and executed.
        p.u32(1);
        p.u32(5);
        put64(p, segments[i].offset);
        put64(p, 0);
        put64(p, 0);
        put64(p, segments[i].filesz);
        put64(p, segments[i].filesz);
        put64(p, 0x1000);
        place(phoff + i * 56, p.take());
    }
    for (size_t i = 0; i < sections.size(); ++i) {
        ByteWriter s;
        s.u32(0);
        s.u32(sections[i].type);
        put64(s, 0);
        put64(s, 0);
        put64(s, sections[i].offset);
        put64(s, sections[i].size);
        s.u32(0);
        s.u32(0);
        put64(s, 1);
        put64(s, 0);
        place(shoff + i * 64, s.take());
    }
    return bytes;
}

TEST(ElfImageLength, TakesTheLargestEndOfTablesSectionsAndSegments)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        uint64_t expected;
    };
    // In the first case the segment ends at 1000, the sections at 1500 and the section table at
    // 3000 + 2 * 64 = 3128, which wins. The section of type 8 takes no room in the file, so its
    // claimed end at 100699 must not count and the table's end, 600 + 64 = 664, remains.
    const std::vector<Case> cases = {
        {"section table last", elf(64, {{0, 1000}}, 3000, {{0, 0, 0}, {1, 1000, 500}}, 3128), 3128},
        {"segment ends last", elf(64, {{0, 9000}}, 2000, {{1, 100, 200}}, 9000), 9000},
        {"section ends last", elf(64, {{0, 500}}, 600, {{1, 700, 8000}}, 8700), 8700},
        {"nobits section ignored", elf(64, {{0, 500}}, 600, {{8, 700, 99999}}, 664), 664},
        {"stripped: no sections", elf(64, {{0, 4321}}, 0, {}, 4321), 4321},
    };
    for (const auto& c : cases) {
        // The bytes behind the image must not change the result: the length comes from the
        // headers, not from the size of the file.
        auto with_book = c.file;
        with_book.resize(with_book.size() + 777, 0xAB); // a book behind the image
        EXPECT_EQ(elf_image_length(with_book), c.expected) << c.what;
    }
}

TEST(ElfImageLength, NeedsOnlyTheHeadersAndTables)
{
    // The tables lie in the first 800 bytes; the image is said to reach 1 000 000.
    const auto file = elf(64, {{0, 1000000}}, 200, {{1, 0, 10}}, 800);
    size_t furthest = 0;
    // This form reads through a callback, which notes the furthest byte asked for. At the end of
    // the file it returns fewer bytes than wanted, or none.
    const auto length = elf_image_length([&](uint64_t offset, size_t count) {
        furthest = std::max<size_t>(furthest, offset + count);
        const auto n = std::min<size_t>(count, offset < file.size() ? file.size() - offset : 0);
        return std::vector<uint8_t>(file.begin() + static_cast<long>(offset),
                                    file.begin() + static_cast<long>(offset + n));
    });
    EXPECT_EQ(length, 1000000u);
    // The section table ends at 200 + 64 = 264, so nothing beyond it may be requested, although
    // the image reaches to 1000000.
    EXPECT_LE(furthest, 264u);
}

TEST(ElfImageLength, RefusesWhatIsNotA64BitLittleEndianElf)
{
    const auto good = elf(64, {{0, 1000}}, 0, {}, 1000);
    // The unchanged file must be accepted first. Otherwise the refusals below could have some
    // other cause than the one change in each.
    ASSERT_EQ(elf_image_length(good), 1000u);
    auto bad_magic = good;
    bad_magic[1] = 'X';
    auto elf32 = good;
    elf32[4] = 1;
    auto big_endian = good;
    big_endian[5] = 2;
    // The program header table covers bytes 64 to 120, so a cut at 100 goes through its only
    // entry.
    const auto cut_table = std::vector<uint8_t>(good.begin(), good.begin() + 100);
    // The end of this segment overflows 64 bits: UINT64_MAX - 10 + 100 wraps to 89, which would
    // pass for a small, believable length.
    const auto wrapping = elf(64, {{UINT64_MAX - 10, 100}}, 0, {}, 200);
    const std::vector<uint8_t> mz = {'M', 'Z', 0x90, 0};
    for (const auto& file : {bad_magic, elf32, big_endian, cut_table, wrapping, mz})
        EXPECT_EQ(elf_image_length(file), std::nullopt);
}

std::vector<uint8_t> read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(ElfImageLength, IsTheWholeOfAProgramWithNothingAppended)
{
    std::vector<std::string> programs = {"/proc/self/exe"};
#ifdef OCTAVO_READER_PATH
    programs.push_back(OCTAVO_READER_PATH);
#endif
    for (const auto& path : programs) {
        const auto bytes = read_file(path);
        // read_file returns no bytes for a file it cannot open, and this stops the test there.
        ASSERT_GT(bytes.size(), 64u) << path;
        EXPECT_EQ(elf_image_length(bytes), bytes.size()) << path;
        auto bound = bytes;
        bound.insert(bound.end(), 5000, 0x11);
        EXPECT_EQ(elf_image_length(bound), bytes.size()) << path;
    }
}

// A book carries only what the system loads of its reader.
TEST(LoadableImage, EndsAtTheLastSegmentAndDeclaresNoSections)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        uint64_t expected;
    };
    // In the first case the segments end at 1000 + 500 = 1500, and the section from there to 8500
    // is dropped with its table. In the second the program header table ends at 2000 + 56 = 2056,
    // behind the segment's end at 1000, and has to be kept because the system needs it to load the
    // program.
    const std::vector<Case> cases = {
        {"debugging sections behind the segments", elf(64, {{0, 1000}, {1000, 500}}, 9000, {{1, 1500, 7000}}, 9128),
         1500},
        {"the program header table last", elf(2000, {{0, 1000}}, 0, {}, 2056), 2056},
        {"already without sections", elf(64, {{0, 4321}}, 0, {}, 4321), 4321},
    };
    for (const auto& c : cases) {
        auto with_book = c.file;
        with_book.resize(with_book.size() + 777, 0xAB);
        std::string error;
        const auto image = loadable_image(with_book, error);
        ASSERT_TRUE(image) << c.what << ": " << error;
        EXPECT_EQ(image->size(), c.expected) << c.what;
        EXPECT_EQ(elf_image_length(*image), c.expected) << c.what; // where the reader will find its book
        // The expected image is the original cut at the end, with only the header's section fields
        // changed.
        auto expected = std::vector<uint8_t>(c.file.begin(), c.file.begin() + static_cast<long>(c.expected));
        // No section table: its offset (8 bytes at 0x28), count and names index (0x3C) zero.
        for (size_t i = 0; i < 8; ++i)
            expected.at(0x28 + i) = 0;
        for (size_t i = 0; i < 4; ++i)
            expected.at(0x3C + i) = 0;
        EXPECT_EQ(*image, expected) << c.what;
    }
    std::string error;
    // There are sections but no segments, so nothing would be loaded and there is no image to
    // keep.
    EXPECT_EQ(loadable_image(elf(64, {}, 100, {{1, 0, 50}}, 200), error), std::nullopt);
    EXPECT_EQ(error, "an ELF file without program segments");
    EXPECT_EQ(loadable_image(std::vector<uint8_t>{'M', 'Z', 0x90, 0}, error), std::nullopt);
    EXPECT_EQ(error, "no complete 64-bit ELF image");
}

// The file ranges of the sections that are not loaded: debugging information, symbols.
std::vector<std::pair<uint64_t, uint64_t>> unloaded_sections(const std::vector<uint8_t>& program)
{
    const auto field = [&](size_t at, size_t size) {
        ByteReader r(std::span<const uint8_t>(program).subspan(at, size));
        return size == 2 ? uint64_t{r.u16()} : size == 4 ? uint64_t{r.u32()} : uint64_t{r.u32()} | uint64_t{r.u32()} << 32;
    };
    // These fields lie in the ELF64 header: the section table's offset at 0x28, the size of an
    // entry at 0x3A and their number at 0x3C.
    const uint64_t shoff = field(0x28, 8), shentsize = field(0x3A, 2), shnum = field(0x3C, 2);
    std::vector<std::pair<uint64_t, uint64_t>> ranges;
    for (uint64_t i = 0; i < shnum; ++i) {
        const size_t at = static_cast<size_t>(shoff + i * shentsize);
        const uint64_t type = field(at + 4, 4), flags = field(at + 8, 8);
        const uint64_t offset = field(at + 24, 8), size = field(at + 32, 8);
        constexpr uint64_t alloc = 2, nobits = 8;
        // Left out are unused entries of type 0, sections without bytes in the file, those marked
        // as loaded into memory, and empty ones. What remains takes room in the file without being
        // needed to run it.
        if (type != 0 && type != nobits && !(flags & alloc) && size > 0)
            ranges.emplace_back(offset, size);
    }
    return ranges;
}

TEST(LoadableImage, LeavesTheDebuggingInformationOfARealProgramOut)
{
    const auto program = read_file("/proc/self/exe");
    std::string error;
    const auto image = loadable_image(program, error);
    ASSERT_TRUE(image) << error;
    const auto unloaded = unloaded_sections(program);
    ASSERT_FALSE(unloaded.empty()); // a test program keeps at least its symbols
    // Each such section must start at or behind the cut, so none of its bytes are in the image.
    for (const auto& [offset, size] : unloaded)
        EXPECT_GE(offset, image->size()) << "a section of " << size << " bytes at " << offset;
    EXPECT_LT(image->size(), program.size());
    EXPECT_EQ(elf_image_length(*image), image->size());
    // The comparison starts behind the 64-byte header, because the trimming clears the section
    // fields in it. All later bytes must be unchanged.
    EXPECT_TRUE(std::equal(image->begin() + 64, image->end(), program.begin() + 64));
}

} // namespace
