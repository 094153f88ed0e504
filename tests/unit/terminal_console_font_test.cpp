// The console font's pure parts: the kernel's layout of the patterns and the unicode map,
// and the adapter tests failing on anything that is not a Linux console.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <map>

#include "platform/terminal/console_font.h"
#include "format/cp437.h"

namespace octavo::terminal {
namespace {

TEST(ConsoleFont, PatternsGoIntoThirtyTwoRowCells)
{
    for (const int height : {16, 14, 8}) {
        std::vector<uint8_t> patterns(256 * static_cast<size_t>(height));
        for (size_t i = 0; i < patterns.size(); ++i)
            patterns[i] = static_cast<uint8_t>(i % 251 + 1);
        const std::vector<uint8_t> data = kernel_font_data(patterns.data(), height);
        ASSERT_EQ(data.size(), 256u * 32u);
        for (int c = 0; c < 256; ++c)
            for (int y = 0; y < 32; ++y)
                ASSERT_EQ(data[c * 32 + y], y < height ? patterns[c * height + y] : 0)
                    << "height " << height << " character " << c << " row " << y;
    }
}

TEST(ConsoleFont, EveryGlyphLandsOnItsByte)
{
    std::map<unsigned short, unsigned short> map;
    for (const unipair& e : cp437_unicode_map())
        EXPECT_TRUE(map.emplace(e.unicode, e.fontpos).second) << "twice: " << e.unicode;
    for (int b = 1; b < 256; ++b) {
        const auto glyph = static_cast<unsigned short>(cp437_to_unicode(static_cast<uint8_t>(b)));
        ASSERT_TRUE(map.contains(glyph)) << b;
        EXPECT_EQ(cp437_to_unicode(static_cast<uint8_t>(map[glyph])), glyph) << b;
    }
    EXPECT_EQ(map[u' '], 0x20); // the blank is the blank, not the NUL that shows as one
    EXPECT_EQ(map[u'A'], 'A');
    EXPECT_EQ(map[u'\u263A'], 0x01);
    EXPECT_EQ(map[u'\u2588'], 0xDB);
}

TEST(ConsoleFont, AdapterTestsFailOffTheConsole)
{
    const int null_fd = open("/dev/null", O_RDWR | O_CLOEXEC);
    ASSERT_GE(null_fd, 0);
    EXPECT_FALSE(ConsoleFont::available(null_fd));
    close(null_fd);

    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const int pane = open(ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(pane, 0);
    EXPECT_FALSE(ConsoleFont::available(pane)); // a terminal emulator's side
    EXPECT_EQ(ConsoleFont::height(pane), 16);
    close(pane);
    close(master);
}

} // namespace
} // namespace octavo::terminal
