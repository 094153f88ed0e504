// Encoding against the reader's decoder, and the choice of code table.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "pack/text_coding.h"
#include "reader_decode.h"

using namespace octavo;
using namespace octavo::pack;

namespace {

CodeTable table_of(std::string_view chars)
{
    CodeTable t{};
    for (size_t i = 0; i < t.size(); ++i)
        t[i] = static_cast<uint8_t>(chars[i]);
    return t;
}

struct RoundTrip {
    const char* name;
    std::vector<std::string> lines;
};

class EncodeRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(EncodeRoundTrip, DecodesToTheSameLinesWithTheChosenTable)
{
    const auto& lines = GetParam().lines;
    const auto table = choose_code_table(lines);
    EXPECT_EQ(decode(encode_text(lines, table), table), lines);
}

TEST_P(EncodeRoundTrip, DecodesToTheSameLinesWithATableWithoutTheLineEnd)
{
    // The line end then travels as a literal 234 (escape, 14, 10).
    const auto& lines = GetParam().lines;
    const auto table = table_of("ABCDEFGHIJKLMNO");
    EXPECT_EQ(decode(encode_text(lines, table), table), lines);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, EncodeRoundTrip,
    ::testing::Values(
        RoundTrip{"nothing", {}},
        RoundTrip{"one_empty_line", {""}},
        RoundTrip{"empty_lines_between", {"a", "", "", "b", ""}},
        RoundTrip{"bytes_outside_any_table", {std::string("\x01\xff\x80\x0f\xf0 ~|`", 9)}},
        RoundTrip{"line_of_81", {std::string(81, 'x'), std::string(80, 'y') + "z"}},
        RoundTrip{"every_byte_but_the_line_end",
                  [] {
                      std::string all;
                      for (int b = 0; b < 256; ++b)
                          if (b != line_end)
                              all.push_back(static_cast<char>(b));
                      return std::vector<std::string>{all.substr(0, 81), all.substr(81, 81),
                                                      all.substr(162, 81),
                                                      all.substr(243)};
                  }()},
        RoundTrip{"markup", {"The |modem| is `fast`.", "a~|b", "x | y"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EncodeText, PadsAnOddLastCodeWithoutAddingALine)
{
    // Code 0 stands for the line end here: a pad of 0 would make an extra empty line.
    const auto table = table_of("\xea" "abcdefghijklmn");
    const std::vector<std::string> lines = {"ab"}; // a, b, line end: three codes
    const auto coded = encode_text(lines, table);
    ASSERT_EQ(coded.size(), 2u);
    EXPECT_EQ(coded[1] & 0x0F, 15);
    EXPECT_EQ(decode(coded, table), lines);
}

TEST(EncodeText, PacksTableBytesAsOneCodeAndOthersAsEscapes)
{
    const auto table = table_of("ab\xea" "cdefghijklmn");
    // 'a' = 0, 'Z' = 15 5 10, line end = 2, pad 15
    EXPECT_EQ(encode_text(std::vector<std::string>{"aZ"}, table),
              (std::vector<uint8_t>{0x0F, 0x5A, 0x2F}));
}

TEST(ChooseCodeTable, TakesTheFifteenMostFrequentBytes)
{
    // Byte 'a' + i occurs 20 - i times for i = 0..17; one line end.
    std::string line;
    for (int i = 0; i < 18; ++i)
        line += std::string(20 - i, static_cast<char>('a' + i));
    const std::vector<std::string> lines = {line};
    const auto table = choose_code_table(lines);
    // 'a'..'n' (20..7 times), then 'o' (6 times) beats the line end (once).
    EXPECT_EQ(std::string(table.begin(), table.end()), "abcdefghijklmno");
}

TEST(ChooseCodeTable, CountsLineEndsAndBreaksTiesByByteValue)
{
    // Ten empty lines make the line end the most frequent byte; 'z' and 'c' tie.
    std::vector<std::string> lines(10, "");
    lines.push_back("zc");
    const auto table = choose_code_table(lines);
    EXPECT_EQ(table[0], line_end);
    EXPECT_EQ(table[1], 'c');
    EXPECT_EQ(table[2], 'z');
    // The rest are unused bytes from 0 up, never a repeat.
    EXPECT_EQ(table[3], 0);
    EXPECT_EQ(table[14], 11);
}

TEST(ChooseCodeTable, GivesTheSmallestCodingOfAnyTable)
{
    const std::vector<std::string> lines = {"the quick brown fox jumps over the lazy dog",
                                            "THE QUICK BROWN FOX", "", "1234567890 !?"};
    const auto best = choose_code_table(lines);
    const size_t best_size = encode_text(lines, best).size();
    // Swapping any table byte for any other byte never makes the text shorter.
    for (size_t slot = 0; slot < best.size(); ++slot) {
        for (int b = 0; b < 256; ++b) {
            if (std::find(best.begin(), best.end(), b) != best.end())
                continue;
            auto other = best;
            other[slot] = static_cast<uint8_t>(b);
            ASSERT_GE(encode_text(lines, other).size(), best_size) << "slot " << slot << " byte " << b;
        }
    }
}

} // namespace
