// The PC glyph table and UTF-8 both ways.
#include <gtest/gtest.h>

#include "format/cp437.h"

using namespace octavo;

TEST(Cp437, KnownGlyphsAndTheWayBack)
{
    const std::pair<uint8_t, char32_t> cases[] = {
        {0x01, U'\u263A'}, {0x18, U'\u2191'}, {0x19, U'\u2193'}, {0x41, U'A'}, {0x7F, U'\u2302'},
        {0x80, U'\u00C7'}, {0xB3, U'\u2502'}, {0xC9, U'\u2554'}, {0xDB, U'\u2588'},
        {0xEA, U'\u03A9'}, {0xFB, U'\u221A'}, {0xFF, U'\u00A0'},
    };
    for (auto [byte, glyph] : cases) {
        // The cast makes a failure print the byte as a number; a uint8_t would be streamed as a
        // character.
        EXPECT_EQ(cp437_to_unicode(byte), glyph) << int(byte);
        EXPECT_EQ(cp437_from_unicode(glyph), byte) << int(byte);
    }
    EXPECT_EQ(cp437_from_unicode(U' '), 0x20);
    EXPECT_EQ(cp437_from_unicode(U'\u20AC'), std::nullopt); // the euro sign has no PC form
}

TEST(Cp437, EveryByteIsAPrintableGlyph)
{
    for (int b = 0; b < 256; ++b) {
        const char32_t g = cp437_to_unicode(static_cast<uint8_t>(b));
        // The glyph for 0xFF, U+00A0, is the first code point allowed above the excluded range
        // 0x7F to 0x9F.
        EXPECT_TRUE(g >= 0x20 && !(g >= 0x7F && g < 0xA0)) << b; // never a control code
    }
}

TEST(Utf8, RoundTripAndMalformedInput)
{
    // One character for each encoded length, from one byte to four.
    for (char32_t c : {U'a', U'\u00E9', U'\u2591', U'\U0001F600'}) {
        const std::string s = utf8_encode(c);
        size_t pos = 0;
        EXPECT_EQ(utf8_decode(s, pos), c);
        EXPECT_EQ(pos, s.size());
    }
    // In order: a two-byte and a three-byte sequence cut short, an overlong zero, a byte UTF-8
    // never uses, and a surrogate.
    for (std::string bad : {std::string("\xC3"), std::string("\xE2\x94"), std::string("\xC0\x80"),
                            std::string("\xFF"), std::string("\xED\xA0\x80")}) {
        size_t pos = 0;
        EXPECT_EQ(utf8_decode(bad, pos), std::nullopt);
        // Only one byte is skipped even when more were examined, so a caller's loop still moves
        // forward.
        EXPECT_EQ(pos, 1u);
    }
}
