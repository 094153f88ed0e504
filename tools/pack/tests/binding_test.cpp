// The program file sum and binding: the ranges the reader's self-check adds up.
#include <gtest/gtest.h>

#include "pack/binding.h"
#include "format/byte_reader.h"

using namespace octavo;
using namespace octavo::pack;

namespace {

// The reader's check as it reads the file: 512 bytes at 0, 512 bytes at size - 517.
uint32_t reader_check_sum(const std::vector<uint8_t>& file)
{
    // The sum is added up here on its own, without the library, so that an error in its ranges
    // cannot hide on both sides of the comparison.
    uint32_t sum = 0;
    for (size_t i = 0; i < 512; ++i)
        sum += file[i];
    // The second range stops five bytes before the end: the last four hold the stored sum and the
    // one before them is in neither range. In a file under 1029 bytes the two ranges overlap, and
    // the shared bytes count twice.
    for (size_t i = file.size() - 517; i < file.size() - 5; ++i)
        sum += file[i];
    return sum;
}

std::vector<uint8_t> fake_reader(size_t size)
{
    std::vector<uint8_t> r(size);
    for (size_t i = 0; i < size; ++i)
        r[i] = static_cast<uint8_t>(i * 7 + 3);
    return r;
}

BookSource small_book()
{
    BookSource book;
    book.chapters.emplace_back();
    book.chapters[0].lines = {"Hello", "world"};
    return book;
}

TEST(BindBook, StoresTheSumOfTheFinalFilesRanges)
{
    // With 430 and 600 the bound file is short enough for the ranges to overlap; with 1000 and
    // 5000 they are apart.
    for (size_t reader_size : {430u, 600u, 1000u, 5000u}) {
        const auto reader = fake_reader(reader_size);
        const auto file = bind_book(reader, small_book());
        ASSERT_GE(file.size(), min_program_file_size);
        EXPECT_TRUE(std::equal(reader.begin(), reader.end(), file.begin()));
        EXPECT_EQ(stored_sum(file), reader_check_sum(file)) << reader_size;
        EXPECT_EQ(program_file_sum(file), stored_sum(file));
    }
}

TEST(BindBook, ContainerStartsWhereTheReaderEnds)
{
    const auto reader = fake_reader(2000);
    const auto file = bind_book(reader, small_book());
    // One byte of chapter count, two offsets of four bytes and a record of 81 make the 90 bytes
    // before the text.
    ByteReader r(std::span<const uint8_t>(file).subspan(2000));
    EXPECT_EQ(r.u8(), 1);
    r.u32();
    r.u32();
    EXPECT_EQ(ChapterRecord::parse(r.raw(81)).text_offset, 2000u + 90u);
}

TEST(ProgramFileSum, CoversExactlyTheTwoRanges)
{
    const auto file = bind_book(fake_reader(3000), small_book());
    const size_t size = file.size();
    struct Case {
        size_t position;
        bool covered;
    };
    // Both sides of each edge of the two ranges are tried, one changed byte at a time.
    for (const Case c : {Case{0, true}, Case{511, true}, Case{512, false}, Case{size - 518, false},
                         Case{size - 517, true}, Case{size - 6, true}, Case{size - 5, false}}) {
        auto changed = file;
        changed[c.position] ^= 0x41;
        EXPECT_EQ(program_file_sum(changed) != stored_sum(changed), c.covered) << c.position;
    }
}

TEST(ProgramFileSum, AppendingBytesBreaksTheCheck)
{
    auto file = bind_book(fake_reader(3000), small_book());
    file.push_back(0);
    EXPECT_NE(program_file_sum(file), stored_sum(file));
}

TEST(ProgramFileSum, RefusesFilesTheReaderCannotCheck)
{
    EXPECT_EQ(program_file_sum(std::vector<uint8_t>(516, 1)), std::nullopt);
    // The shortest file that holds the second range: 512 ones counted from each range give 1024.
    EXPECT_EQ(program_file_sum(std::vector<uint8_t>(517, 1)), 1024u);
    EXPECT_THROW(sum_for_binding(std::vector<uint8_t>(512, 0)), FileTooShort);
    EXPECT_THROW(bind_book(fake_reader(100), small_book()), FileTooShort);
}

} // namespace
