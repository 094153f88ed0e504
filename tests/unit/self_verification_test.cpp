// The self-verification: which changed bytes it finds, and the warning it shows.
#include <gtest/gtest.h>

#include "support/reader_fixture.h"
#include "run/self_verification.h"

using namespace octavo;
using namespace octavo::testing;

namespace {

// The 200 lines give the file its bulk. Later cases flip the byte at size / 2 and expect no
// failure, so the bound book must be at least 1035 bytes long for that byte to lie past offset 511
// and before size - 517.
std::vector<uint8_t> good_book()
{
    pack::BookSource b;
    std::vector<std::string> lines;
    for (int i = 0; i < 200; ++i)
        lines.push_back("a line of text number " + std::to_string(i));
    b.chapters.push_back(chapter("Only", lines));
    return pack::bind_book(fake_reader(), b);
}

// Looks at the last picture presented, not at the screen's own memory, so a warning that was drawn
// but never shown does not count.
bool warned(const ScriptedPlatform& p) { return p.presented_row(10).find("has failed the self-verification test!!") != std::string::npos; }

} // namespace

// Each case changes a fresh copy of a sound book and runs the check on it twice, once by file name
// and once through an open file.
TEST(SelfVerification, WhichChangesAreFound)
{
    const std::vector<uint8_t> good = good_book();
    const size_t size = good.size();
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> change;
        bool fails;
    };
    // The cases mark the edges of what is checked: offsets 0 to 511, then the 512 bytes from size
    // - 517 to size - 6, then the stored sum at the end. XOR with 1 alters a byte whatever its
    // value. An appended byte shifts everything that is counted from the end, so it fails though
    // no old byte changed.
    const Case cases[] = {
        {"unchanged", [](auto&) {}, false},
        {"first byte", [](auto& f) { f[0] ^= 1; }, true},
        {"byte 511", [](auto& f) { f[511] ^= 1; }, true},
        {"byte 512", [](auto& f) { f[512] ^= 1; }, false},
        {"between the ranges", [size](auto& f) { f[size / 2] ^= 1; }, false},
        {"first byte of the second range", [size](auto& f) { f[size - 517] ^= 1; }, true},
        {"last byte of the second range", [size](auto& f) { f[size - 6] ^= 1; }, true},
        {"the byte at size - 5", [size](auto& f) { f[size - 5] ^= 1; }, false},
        {"the stored sum", [size](auto& f) { f[size - 1] ^= 1; }, true},
        {"a byte appended", [](auto& f) { f.push_back(0); }, true},
    };
    // By the file's name, and through the descriptor that found the book, left anywhere.
    for (const bool open_already : {false, true}) {
        for (const Case& c : cases) {
            std::vector<uint8_t> file = good;
            c.change(file);
            HeadlessRun run(file);
            bool passed = false;
            const int code = run.run([&](Reader& r) {
                if (open_already) {
                    BinaryFile program = BinaryFile::open_for_reading(r.args.program_file);
                    // A third of the way in is neither end of the file, so the result must not
                    // depend on where the descriptor was left.
                    program.seek(size / 3);
                    verify_program_file(r.screen, r.heap, program, "/some/dir/GUIDE.EXE", true);
                } else {
                    verify_program_file(r.screen, r.heap, r.args.program_file, "/some/dir/GUIDE.EXE", true);
                }
                // Reached only if the check returns. A failed check ends the run first, and with
                // exit code 0 too, so this flag and not the code tells the two apart.
                passed = true;
            });
            EXPECT_EQ(code, 0) << c.what << (open_already ? ", open already" : "");
            EXPECT_EQ(passed, !c.fails) << c.what << (open_already ? ", open already" : "");
            EXPECT_EQ(warned(run.platform), c.fails) << c.what << (open_already ? ", open already" : "");
        }
    }
}

TEST(SelfVerification, FailureWindow)
{
    std::vector<uint8_t> file = good_book();
    // Offset 3 lies in the first checked range, so this one change is enough to fail.
    file[3] ^= 0xFF;
    HeadlessRun run(file);
    const int code = run.run([](Reader& r) { verify_program_file(r.screen, r.heap, r.args.program_file, "/x/GUIDE.EXE", true); });
    EXPECT_EQ(code, 0);
    const auto& v = run.platform.presented();
    EXPECT_EQ(run.platform.presented_row(8).substr(33, 12), " WARNING!!! ");
    // The name comes from the path passed in, without directory and extension. Offset 13 in the
    // row text is column 14 on the screen.
    EXPECT_EQ(run.platform.presented_row(10).substr(13, 45), "GUIDE has failed the self-verification test!!");
    EXPECT_EQ(run.platform.presented_row(11).substr(13, 52), "The program may have been accidentally corrupted, or");
    EXPECT_EQ(run.platform.presented_row(12).substr(13, 46), "it may have been infected by a computer virus.");
    EXPECT_EQ(run.platform.presented_row(13).substr(13, 52), "Please run your Anti-virus program to check your PC.");
    // 0x4E is colour 14 on background 4; the frame below has 15 on the same background.
    EXPECT_EQ(v.at(14, 10).attr, 0x4E);
    EXPECT_EQ(v.at(10, 8).ch, 201);
    EXPECT_EQ(v.at(10, 8).attr, 0x4F);
    // The pause of ten seconds ran on the fake clock and nothing was waiting in between.
    EXPECT_GE(run.platform.ticks(), 182u);
}

TEST(SelfVerification, AWarningNobodySawIsToldOnStandardError)
{
    for (const bool hidden : {false, true}) {
        std::vector<uint8_t> file = good_book();
        file[3] ^= 0xFF;
        HeadlessRun run(file);
        run.platform.hidden = hidden;
        const int code = run.run([](Reader& r) { verify_program_file(r.screen, r.heap, r.args.program_file, "/x/GUIDE.EXE", true); });
        EXPECT_EQ(code, 0);
        // The note is left only when the display was hidden; a warning that could be seen leaves
        // it empty.
        EXPECT_EQ(run.r().end_note, hidden ? "the book file has failed the self-verification test: it may be damaged" : "")
            << hidden;
    }
}

TEST(SelfVerification, PassingLeavesAClearedScreenAndTheCursorShown)
{
    HeadlessRun run(good_book());
    // Old text and a hidden cursor are set up first, so that the blank row and visible cursor can
    // only come from the check.
    run.screen().write_at(1, 1, 7, 0, "old");
    run.screen().hide_cursor();
    verify_program_file(run.r().screen, run.r().heap, run.r().args.program_file, "GUIDE", true);
    EXPECT_EQ(run.row(1), std::string(80, ' '));
    EXPECT_TRUE(run.screen().cursor().visible);
}
