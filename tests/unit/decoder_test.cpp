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

namespace {

// Code by code, the way the format reads: what the byte-at-a-time decoder must agree with.
std::vector<std::string> decode_by_codes(const std::vector<uint8_t>& coded, const CodeTable& codes, size_t slots)
{
    std::vector<std::string> lines;
    std::string line;
    int escape = 0;
    int high = 0;
    const auto emit = [&](uint8_t c) {
        if (c != line_end) {
            if (line.size() < max_line_length)
                line += static_cast<char>(c);
            return;
        }
        if (lines.size() < slots)
            lines.push_back(line);
        line.clear();
    };
    for (const uint8_t b : coded)
        for (const int v : {b >> 4, b & 0x0F}) {
            if (escape == 1) {
                high = v << 4;
                escape = 2;
            } else if (escape == 2) {
                emit(static_cast<uint8_t>(high + v));
                escape = 0;
            } else if (v == 15) {
                escape = 1;
            } else {
                emit(codes[static_cast<size_t>(v)]);
            }
        }
    return lines;
}

// A random stream and its code table, as the tests below take them.
struct RandomText {
    CodeTable codes{};
    std::vector<uint8_t> coded;
    size_t slots = 0;
};

class RandomTexts {
public:
    RandomText next_text(int round)
    {
        RandomText t;
        for (auto& c : t.codes)
            c = static_cast<uint8_t>('A' + next() % 26);
        // Where the line end has a code, escaped line ends are rarer; without one, every line
        // ends escaped.
        if (round % 5 != 0)
            t.codes[next() % code_table_size] = line_end;
        t.coded.resize(next() % 3000);
        for (auto& b : t.coded) {
            // Long plain stretches as well as escapes: a byte of 15s, one escaped 234, or any.
            const uint32_t kind = next() % 8;
            b = kind == 0 ? static_cast<uint8_t>(0xFE) : kind == 1 ? static_cast<uint8_t>(0xAF) : static_cast<uint8_t>(next());
        }
        t.slots = round % 7 == 0 ? next() % 40 : max_chapter_lines;
        return t;
    }
    uint32_t next()
    {
        seed_ = seed_ * 1103515245u + 12345u;
        return seed_ >> 16;
    }

private:
    uint32_t seed_ = 12345;
};

} // namespace

// Random streams meet every escape state at every place in a byte, escaped line ends, lines
// cut at 81 characters and areas too small, with the line end at any code or at none.
TEST(Decoder, AgreesWithDecodingCodeByCode)
{
    RandomTexts texts;
    for (int round = 0; round < 300; ++round) {
        const RandomText t = texts.next_text(round);
        std::vector<uint8_t> area(t.slots * line_slot_size);
        LineArea lines(area);
        const int n = decode_lines(lines, t.coded, t.codes);
        std::vector<std::string> got;
        for (int i = 1; i <= n; ++i)
            got.emplace_back(lines.line(i));
        ASSERT_EQ(got, decode_by_codes(t.coded, t.codes, t.slots)) << "round " << round;
    }
}

// A text decoded in two parts, stopped after any number of lines (none, all, more than
// there are) or where its bytes are cut, leaves every slot as decoding it whole does; the
// lines of the second part are counted beforehand as decoding them finds them, whatever
// escape was pending at the stop.
TEST(Decoder, DecodesInPartsAsAWhole)
{
    RandomTexts texts;
    for (int round = 0; round < 600; ++round) {
        const RandomText t = texts.next_text(round);
        std::vector<uint8_t> whole(t.slots * line_slot_size);
        const int n = decode_lines(LineArea(whole), t.coded, t.codes);
        std::vector<uint8_t> parts(t.slots * line_slot_size);
        LineDecoder decoder(LineArea(parts), t.codes);
        size_t taken = 0;
        if (round % 2 == 0) {
            const int stop = round % 11 == 0 ? 0 : round % 13 == 0 ? n + 1 : static_cast<int>(texts.next() % (n + 1));
            taken = decoder.decode(t.coded, stop);
            // The byte that ends the last line asked for may end one more.
            ASSERT_GE(decoder.line_count(), std::min(stop, n)) << "round " << round;
            ASSERT_LE(decoder.line_count(), std::min(stop + 1, n)) << "round " << round;
        } else {
            const size_t cut = texts.next() % (t.coded.size() + 1);
            taken = decoder.decode(std::span<const uint8_t>(t.coded).first(cut));
            ASSERT_EQ(taken, cut) << "round " << round;
        }
        const std::span<const uint8_t> rest = std::span<const uint8_t>(t.coded).subspan(taken);
        ASSERT_EQ(decoder.count_after(rest), n) << "round " << round << ", stopped at byte " << taken;
        decoder.decode(rest);
        ASSERT_EQ(decoder.line_count(), n) << "round " << round;
        ASSERT_EQ(parts, whole) << "round " << round << ", stopped at byte " << taken;
    }
}
