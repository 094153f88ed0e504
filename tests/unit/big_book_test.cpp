// The largest book the format holds: 250 chapters of 790 lines, 1500 definitions and a
// character set. It opens, and every chapter is reached from the menu and read to its end.
#include <gtest/gtest.h>

#include "format/definition_records.h"
#include "support/viewer_fixture.h"

using namespace octavo;
using namespace octavo::testing;

namespace {

pack::BookSource big_book()
{
    pack::BookSource b;
    b.header.title_lines = {"The Big Book", "", ""};
    for (int c = 1; c <= max_chapters; ++c) {
        auto lines = numbered_lines(max_chapter_lines, "c" + std::to_string(c) + " line ");
        lines[0] = "|word" + std::to_string(c) + "| opens chapter " + std::to_string(c);
        b.chapters.push_back(chapter("Chapter " + std::to_string(c), lines));
    }
    pack::DefinitionsSource d;
    d.window_fg = 15;
    d.window_bg = 2;
    for (int k = 1; k <= max_definitions; ++k) {
        pack::DefinitionSource e;
        e.word = "word" + std::to_string(k);
        e.lines = {"Definition " + std::to_string(k)};
        d.entries.push_back(e);
    }
    b.definitions = d;
    b.font = std::vector<uint8_t>(font_size, 0x3C);
    return b;
}

} // namespace

TEST(BigBook, EveryChapterFromTheMenuToItsLastLine)
{
    ViewerRun run(big_book());
    run.platform.adapter_ok = true;
    // Each chapter: open it, its word's definition, its last screen, back to the menu, on
    // to the next entry.
    for (int c = 1; c <= max_chapters; ++c) {
        run.keys({key::enter, 'h', ' ', key::end, 'q'});
        if (c < max_chapters)
            run.keys({key::down});
    }
    run.keys({key::esc});
    ASSERT_EQ(run.run(), 0);
    EXPECT_GE(run.platform.fonts_loaded().size(), 1u); // the character set was applied

    // Waits per chapter: menu, viewer, window, viewer, viewer at the end (5), then Down.
    const auto& frames = run.platform.frames;
    ASSERT_EQ(frames.size(), static_cast<size_t>(max_chapters * 6));
    for (int c = 1; c <= max_chapters; ++c) {
        const int first = (c - 1) * 6;
        const std::string n = std::to_string(c);
        EXPECT_NE(run.row(1, first + 1).find(" word" + n + "  opens chapter " + n), std::string::npos) << c;
        EXPECT_NE(run.row(12, first + 2).find("Definition " + n), std::string::npos) << c;
        EXPECT_EQ(run.row(24, first + 4).substr(0, 16), "c" + n + " line 790" + std::string(16 - 10 - n.size(), ' ')) << c;
    }
}
