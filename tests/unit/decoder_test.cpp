// The four-bit decoder on hand-made code streams.
#include <gtest/gtest.h>

#include <vector>

#include "format/decoder.h"

using namespace octavo;

namespace {

// Code table: 'a'..'m' for codes 0..12, the line end for 13, ' ' for 14.
const CodeTable table = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm', line_end, ' '};

std::vector<uint8_t> pack_codes(const std::vector<int>& codes)
{
    std::vector<uint8_t> out;
    for (size_t i = 0; i < codes.size(); i += 2) {
        const int hi = codes[i];
        const int lo = i + 1 < codes.size() ? codes[i + 1] : 15; // a lone escape decodes to nothing
        out.push_back(static_cast<uint8_t>(hi << 4 | lo));
    }
    return out;
}

std::vector<std::string> decode(const std::vector<uint8_t>& coded, int slots = max_chapter_lines)
{
    std::vector<uint8_t> area(static_cast<size_t>(slots) * line_slot_size);
    LineArea lines(area);
    const int n = decode_lines(lines, coded, table);
    std::vector<std::string> out;
    for (int i = 1; i <= n; ++i)
        out.emplace_back(lines.line(i));
    return out;
}

std::vector<int> letters(int count, int code = 0) { return std::vector<int>(static_cast<size_t>(count), code); }

std::vector<int> join(std::initializer_list<std::vector<int>> parts)
{
    std::vector<int> out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

} // namespace

TEST(Decoder, Cases)
{
    struct Case {
        const char* what;
        std::vector<int> codes;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"high half first, then low", {2, 1, 13}, {"cb"}},
        {"escape takes two codes as one byte", {15, 4, 1, 0, 13}, {"Aa"}},
        {"literal line end", {0, 15, 14, 10, 1, 13}, {"a", "b"}},
        {"two line ends store an empty line", {0, 13, 13, 1, 13}, {"a", "", "b"}},
        {"text after the last line end is dropped", {0, 13, 1, 2}, {"a"}},
        {"an escape with one code is dropped", {0, 13, 15, 4}, {"a"}},
        {"an escape with no code is dropped", {0, 13, 15}, {"a"}},
        {"no line end, no lines", {0, 1, 2}, {}},
        {"81 characters are kept whole", join({letters(81), {13}}), {std::string(81, 'a')}},
        {"82 and more keep their first 81", join({letters(81), letters(170, 1), {13}}), {std::string(81, 'a')}},
        {"the working line stops at 255", join({letters(300, 1), {13, 2, 13}}), {std::string(81, 'b'), "c"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(decode(pack_codes(c.codes)), c.lines) << c.what;
}

TEST(Decoder, NeverStoresMoreLinesThanTheAreaHolds)
{
    std::vector<int> codes;
    for (int i = 0; i < 30; ++i)
        codes.insert(codes.end(), {i % 13, 13});
    const auto lines = decode(pack_codes(codes), 19);
    ASSERT_EQ(lines.size(), 19u);
    EXPECT_EQ(lines[18], "f"); // the 19th line, code 18 % 13
}
