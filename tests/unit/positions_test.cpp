// Reading positions: the .BMK file, the resume question, what the viewer stores on leaving,
// and writes that never lose the other chapters' positions.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "book/positions.h"
#include "viewer/viewer.h"
#include "support/viewer_fixture.h"

using namespace octavo;
using namespace octavo::testing;
namespace fs = std::filesystem;

namespace {

const std::string question = "You have already started this Chapter. Resume (y/n) ?";

int16_t entry(const std::vector<uint8_t>& file, int chapter)
{
    return static_cast<int16_t>(file.at((chapter - 1) * 2) | (file.at((chapter - 1) * 2 + 1) << 8));
}

std::vector<std::string> directory_entries(const fs::path& dir)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

void load_positions_of(Reader& r) { load_positions(r.positions, r.args.argument0); }
void save_positions_of(Reader& r) { save_positions(r.positions); }

// The run's positions read as at start, into a block of their own; the run's exit code.
int load_into_new_block(HeadlessRun& run)
{
    run.r().positions.block = HeapBlock(run.r().heap, positions_file_size);
    return run.run(load_positions_of);
}

} // namespace

TEST(Positions, FileNameFromTheProgramNameInTheCurrentDirectory)
{
    HeadlessRun run(one_chapter({"x"}));
    run.r().args.argument0 = "/some/where/else/GUIDE.EXE";
    run.r().positions.block = HeapBlock(run.r().heap, positions_file_size);
    write_file(run.dir.file("GUIDE.BMK"), positions_bytes({{1, 7}, {250, -2}}));
    ASSERT_EQ(run.run(load_positions_of), 0);
    EXPECT_EQ(run.r().positions.file_name, "GUIDE.BMK");
    EXPECT_EQ(run.r().positions.get(1), 7);
    EXPECT_EQ(run.r().positions.get(250), -2);
}

TEST(Positions, SaveAndLoadRoundTrip)
{
    HeadlessRun run(one_chapter({"x"}));
    Reader& r = run.r();
    ASSERT_EQ(load_into_new_block(run), 0); // no file: all 0
    for (int n = 1; n <= 250; ++n)
        EXPECT_EQ(r.positions.get(n), 0);
    r.positions.set(1, 300);
    r.positions.set(2, -1);
    r.positions.set(250, 0x1234);
    ASSERT_EQ(run.run(save_positions_of), 0);
    const auto file = read_file(run.dir.file("BOOK.BMK"));
    ASSERT_EQ(file.size(), 500u);
    EXPECT_EQ(file[0], 0x2C); // 300, little-endian
    EXPECT_EQ(file[1], 0x01);
    EXPECT_EQ(file[2], 0xFF);
    EXPECT_EQ(file[3], 0xFF);
    EXPECT_EQ(file[498], 0x34);
    EXPECT_EQ(file[499], 0x12);
    EXPECT_EQ(directory_entries(run.dir.path()), (std::vector<std::string>{"BOOK", "BOOK.BMK"}));

    HeadlessRun again(one_chapter({"x"}));
    write_file(again.dir.file("BOOK.BMK"), file);
    again.r().positions.block = HeapBlock(again.r().heap, positions_file_size);
    ASSERT_EQ(again.run(load_positions_of), 0);
    EXPECT_TRUE(std::equal(file.begin(), file.end(), again.r().positions.block.data()));
}

TEST(Positions, LongFileIsReadFromItsStartAndCutByTheNextSave)
{
    ViewerRun run(one_chapter(numbered_lines(100)));
    auto bytes = positions_bytes({{1, 30}, {2, 44}});
    bytes.resize(700, 0xAA);
    write_file(run.positions_file(), bytes);
    run.platform.answer('y');
    run.keys({key::down, 'q'});
    ASSERT_EQ(run.run(), 0);
    const auto file = read_file(run.positions_file());
    ASSERT_EQ(file.size(), 500u);
    EXPECT_EQ(entry(file, 1), 31);
    EXPECT_EQ(entry(file, 2), 44);
}

TEST(Positions, ShortFileEndsTheRunAtStart)
{
    ViewerRun run(one_chapter(numbered_lines(10)));
    write_file(run.positions_file(), std::vector<uint8_t>(499, 0));
    run.keys({'x'});
    EXPECT_EQ(run.run(), 1);
    EXPECT_NE(run.platform.presented_row(19).find("Abnormal exit: - Error: 100 - Disk read error (end of file?)"),
              std::string::npos)
        << run.platform.presented_row(19);
}

TEST(Positions, ResumeQuestion)
{
    struct Case {
        const char* name;
        int16_t stored;
        std::vector<int> answer;   // keys given to the question; empty: no question expected
        int top;                   // top line shown afterwards
    };
    const Case cases[] = {
        {"y", 50, {'y'}, 50},
        {"Y", 50, {'Y'}, 50},
        {"n", 50, {'n'}, 1},
        {"N", 50, {'N'}, 1},
        {"other keys and the mouse are ignored", 50, {'x', key::enter, key::esc, key::mouse_left, key::down, 'y'}, 50},
        {"stored beyond the last screen is clamped", 95, {'y'}, 77},
        {"never stored", 0, {}, 1},
        {"line 1", 1, {}, 1},
        {"negative", -4, {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ViewerRun run(one_chapter(numbered_lines(100)));
        write_file(run.positions_file(), positions_bytes({{1, c.stored}}));
        run.platform.later();
        for (int k : c.answer)
            run.platform.key(k);
        run.platform.key('q');
        ASSERT_EQ(run.run(), 0);
        if (!c.answer.empty()) {
            for (size_t i = 0; i < c.answer.size(); ++i) {
                EXPECT_EQ(run.row(11, static_cast<int>(i)).substr(11, 58),
                          "\xBA " + question + std::string(2, ' ') + "\xBA");
                EXPECT_EQ(run.frame(static_cast<int>(i)).at(14, 11).attr, 0x1E); // yellow on blue
                EXPECT_EQ(run.row(10, static_cast<int>(i)).substr(11, 58),
                          "\xC9" + std::string(56, '\xCD') + "\xBB");
            }
        }
        EXPECT_EQ(run.row(11).find(question), std::string::npos);
        EXPECT_EQ(position_of(run.row(25)), std::to_string(c.top) + "/100");
        // The text of the screen it resumes at, however far into the chapter.
        for (int row : {1, 24})
        {
            const std::string line = "line " + std::to_string(c.top + row - 1);
            EXPECT_EQ(run.row(row).substr(0, 9), line + std::string(9 - line.size(), ' ')) << row;
        }
        // Leaving stores the top line after the clamp.
        EXPECT_EQ(entry(read_file(run.positions_file()), 1), c.top);
    }
}

// The resume question takes only a key pressed once it shows: a y typed ahead or pasted
// must not move the reader to the stored line.
TEST(Positions, ResumeQuestionIgnoresKeysTypedAheadOrPasted)
{
    struct Case {
        const char* name;
        std::function<void(ScriptedPlatform&)> script;
        int top;
    };
    const Case cases[] = {
        {"y typed ahead", [](ScriptedPlatform& p) { p.key('y').answer('n'); }, 1},
        {"y pasted", [](ScriptedPlatform& p) { p.later().paste("Yy").key('n'); }, 1},
        {"y pressed after a typed-ahead n", [](ScriptedPlatform& p) { p.key('n').answer('y'); }, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ViewerRun run(one_chapter(numbered_lines(100)));
        write_file(run.positions_file(), positions_bytes({{1, 50}}));
        c.script(run.platform);
        run.platform.key('q');
        ASSERT_EQ(run.run(), 0);
        EXPECT_EQ(position_of(run.row(25)), std::to_string(c.top) + "/100");
        EXPECT_TRUE(run.platform.script_done());
    }
}

TEST(Positions, LeavingStoresTheTopLineOnlyWhenEnabled)
{
    {
        ViewerRun run(one_chapter(numbered_lines(100), false, true));
        run.keys({key::pg_down, key::down, 'q'});
        ASSERT_EQ(run.run(), 0);
        EXPECT_EQ(read_file(run.positions_file()), positions_bytes({{1, 26}}));
    }
    {
        // Disabled: the question still comes, and nothing is written.
        ViewerRun run(one_chapter(numbered_lines(100), false, false));
        const auto before = positions_bytes({{1, 40}, {7, 9}});
        write_file(run.positions_file(), before);
        run.platform.answer('y');
        run.keys({key::down, 'q'});
        ASSERT_EQ(run.run(), 0);
        EXPECT_EQ(position_of(run.row(25, 1)), "40/100");
        EXPECT_EQ(read_file(run.positions_file()), before);
    }
    {
        ViewerRun run(one_chapter(numbered_lines(100), false, false));
        run.keys({key::down, 'q'});
        ASSERT_EQ(run.run(), 0);
        EXPECT_FALSE(fs::exists(run.positions_file()));
    }
}

TEST(Positions, OtherChaptersAreWrittenBackAsRead)
{
    ViewerRun run(one_chapter(numbered_lines(100)));
    auto before = positions_bytes({{1, 3}, {2, 17}, {100, -7}, {250, 32767}});
    write_file(run.positions_file(), before);
    run.platform.answer('n');
    run.keys({key::end, 'q'});
    ASSERT_EQ(run.run(), 0);
    before[0] = 77;
    EXPECT_EQ(read_file(run.positions_file()), before);
}

// Two readers of one book: what the other stored while this one ran stays, and only the
// chapter this one left is its own; a file that cannot be read whole is written over, and
// one deleted meanwhile has forgotten every other position.
TEST(Positions, ASaveKeepsWhatAnotherReaderStoredMeanwhile)
{
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> meanwhile;
        std::vector<uint8_t> saved;
    };
    const Case cases[] = {
        {"the other reader's file", [](const fs::path& f) { write_file(f, positions_bytes({{1, 3}, {2, 40}, {9, 5}})); },
         positions_bytes({{1, 2}, {2, 40}, {9, 5}})},
        {"a file cut short meanwhile", [](const fs::path& f) { write_file(f, std::vector<uint8_t>(10, 1)); },
         positions_bytes({{1, 2}, {2, 17}})},
        {"the file deleted meanwhile", [](const fs::path& f) { fs::remove(f); }, positions_bytes({{1, 2}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ViewerRun run(one_chapter(numbered_lines(100)));
        write_file(run.positions_file(), positions_bytes({{1, 3}, {2, 17}}));
        bool done = false;
        run.platform.while_waiting = [&] {
            if (!done)
                c.meanwhile(run.positions_file());
            done = true;
        };
        run.platform.answer('n');
        run.keys({key::down, 'q'});
        ASSERT_EQ(run.run(), 0);
        EXPECT_EQ(read_file(run.positions_file()), c.saved);
    }
}

// A chapter left earlier in the run is not written again: another reader may have left it
// since, and its position is the newer one.
TEST(Positions, EachSaveWritesOnlyWhatWasLeftSinceTheLast)
{
    HeadlessRun run(one_chapter({"x"}));
    Reader& r = run.r();
    ASSERT_EQ(load_into_new_block(run), 0);
    r.positions.set(2, 49);
    ASSERT_EQ(run.run(save_positions_of), 0);
    write_file(run.dir.file("BOOK.BMK"), positions_bytes({{2, 25}})); // the other reader left chapter 2
    r.positions.set(5, 2);
    ASSERT_EQ(run.run(save_positions_of), 0);
    EXPECT_EQ(read_file(run.dir.file("BOOK.BMK")), positions_bytes({{2, 25}, {5, 2}}));
    EXPECT_EQ(r.positions.get(2), 49); // this run's own resume question still knows its place
}

// Two readers saving at once take turns: a save waits while the other holds the directory,
// then writes over what the other left.
TEST(Positions, SavesOfTwoReadersTakeTurns)
{
    HeadlessRun run(one_chapter({"x"}));
    Reader& r = run.r();
    ASSERT_EQ(load_into_new_block(run), 0);
    r.positions.set(5, 2);
    const int other = ::open(run.dir.path().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX), 0);
    std::thread saving([&] { EXPECT_EQ(run.run(save_positions_of), 0); });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    write_file(run.dir.file("BOOK.BMK"), positions_bytes({{2, 25}})); // the other reader's save
    ::close(other);
    saving.join();
    EXPECT_EQ(read_file(run.dir.file("BOOK.BMK")), positions_bytes({{2, 25}, {5, 2}}));
}

// A positions file kept elsewhere through a symbolic link of the user's in the state
// directory stays a link: its target is the file that is replaced.
TEST(Positions, ALinkedFileStaysALinkAndItsTargetIsWritten)
{
    HeadlessRun run(one_chapter({"x"}));
    Reader& r = run.r();
    fs::create_directory(run.dir.path() / "synced");
    fs::create_directory(run.dir.path() / "octavo");
    write_file(run.dir.path() / "synced" / "kept.BMK", positions_bytes({{1, 7}}));
    fs::create_symlink("../synced/kept.BMK", run.dir.file("octavo/BOOK.BMK"));
    r.positions.block = HeapBlock(r.heap, positions_file_size);
    ASSERT_EQ(run.run([&](Reader& reader) {
        load_positions(reader.positions, reader.args.argument0, run.dir.path().string());
    }), 0);
    EXPECT_EQ(r.positions.get(1), 7);
    r.positions.set(2, 9);
    ASSERT_EQ(run.run(save_positions_of), 0);
    EXPECT_TRUE(fs::is_symlink(run.dir.file("octavo/BOOK.BMK")));
    EXPECT_EQ(read_file(run.dir.path() / "synced" / "kept.BMK"), positions_bytes({{1, 7}, {2, 9}}));
    EXPECT_EQ(directory_entries(run.dir.path() / "synced"), (std::vector<std::string>{"kept.BMK"}));
}

// A link to another file where the positions are kept: followed only where the user put it,
// in the state directory and the user's own; a link that came with the book beside it, or
// another user's, is neither read nor written through, and the file it leads to is untouched.
// A link followed to no file yet holds no positions, and the first save makes its file.
TEST(Positions, OnlyTheUsersOwnLinkInTheStateDirectoryIsFollowed)
{
    struct Case {
        const char* name;
        bool state_home;       // XDG_STATE_HOME set (to the run's state/)
        std::string entry;     // where the link or the old file is, in the run's directory
        bool link;             // a link to the run's victim file; else a regular old file
        bool dangling;         // the link leads to no file: there is no victim yet
        bool another_users;    // the link belongs to another user (needs root to make)
        bool followed;         // the save writes where the entry leads, old positions offered
        std::string kept;      // the regular file the save leaves holding the positions
    };
    const Case cases[] = {
        {"an old-name link beside the book, with a state home", true, "BOOK.BMK", true, false, false, false,
         "state/octavo/BOOK.BMK"},
        {"an old-name link beside the book, without one", false, "BOOK.BMK", true, false, false, false,
         "BOOK.BMK"},
        {"the user's own link in the state directory", true, "state/octavo/BOOK.BMK", true, false, false, true,
         "victim"},
        {"another user's link in the state directory", true, "state/octavo/BOOK.BMK", true, false, true, false,
         "state/octavo/BOOK.BMK"},
        {"a regular old-name file beside the book", true, "BOOK.BMK", false, false, false, true, "BOOK.BMK"},
        {"an old-name link to no file beside the book, with a state home", true, "BOOK.BMK", true, true, false,
         false, "state/octavo/BOOK.BMK"},
        {"an old-name link to no file beside the book, without one", false, "BOOK.BMK", true, true, false, false,
         "BOOK.BMK"},
        {"the user's own link to no file yet in the state directory", true, "state/octavo/BOOK.BMK", true, true,
         false, true, "victim"},
        {"another user's link to no file in the state directory", true, "state/octavo/BOOK.BMK", true, true, true,
         false, "state/octavo/BOOK.BMK"},
    };
    // 3000 bytes that would offer chapter 1's line 50 if read as positions.
    auto victim = positions_bytes({{1, 50}, {2, 9}});
    victim.resize(3000, 'v');
    bool skipped = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.another_users && geteuid() != 0) {
            skipped = true;
            continue;
        }
        ViewerRun run(one_chapter(numbered_lines(100)));
        if (c.state_home)
            run.platform.environment_variables["XDG_STATE_HOME"] = run.dir.file("state");
        const std::string entry = run.dir.file(c.entry);
        fs::create_directories(fs::path(entry).parent_path());
        if (c.link) {
            if (!c.dangling)
                write_file(run.dir.file("victim"), victim);
            fs::create_symlink(fs::relative(run.dir.file("victim"), fs::path(entry).parent_path()), entry);
            if (c.another_users) {
                ASSERT_EQ(::lchown(entry.c_str(), 65534, 65534), 0);
            }
        } else {
            write_file(entry, positions_bytes({{1, 50}, {2, 9}}));
        }
        const bool offered = c.followed && !c.dangling;
        if (offered)
            run.platform.answer('y');
        run.keys({key::down, 'q'});
        int code = -1;
        try {
            code = run.run();
        } catch (const ScriptExhausted&) {
            ADD_FAILURE() << "a resume question from a file that is not to be read";
            continue;
        }
        ASSERT_EQ(code, 0);
        EXPECT_EQ(position_of(run.row(25)), offered ? "51/100" : "2/100");
        EXPECT_EQ(read_file(run.dir.file(c.kept)),
                  offered ? positions_bytes({{1, 51}, {2, 9}}) : positions_bytes({{1, 2}}));
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(run.dir.file(c.kept))));
        if (c.link && !c.followed && !c.dangling) {
            EXPECT_EQ(read_file(run.dir.file("victim")), victim);
        }
        if (c.link && !c.followed && c.dangling) {
            EXPECT_FALSE(fs::exists(fs::symlink_status(run.dir.file("victim"))));
        }
        // The link stays unless it stood where the positions are now kept.
        if (c.link && c.entry != c.kept) {
            EXPECT_TRUE(fs::is_symlink(entry));
        }
    }
    if (skipped)
        GTEST_SKIP() << "another user's link needs root to make";
}

// The user's own link into a directory that is not there: the save ends the run as a state
// directory that cannot be made does, naming the missing directory, and the link stays.
TEST(Positions, ALinkIntoADirectoryThatIsNotThereEndsTheRunAtTheSave)
{
    ViewerRun run(one_chapter(numbered_lines(100)));
    run.platform.environment_variables["XDG_STATE_HOME"] = run.dir.file("state");
    fs::create_directories(run.dir.file("state/octavo"));
    fs::create_symlink("../../gone/BOOK.BMK", run.dir.file("state/octavo/BOOK.BMK"));
    run.keys({key::down, 'q', 'x'});
    EXPECT_EQ(run.run(), 1);
    EXPECT_EQ(run.r().end_note, run.dir.file("state/octavo/../../gone") + ": no such directory");
    EXPECT_NE(run.platform.presented_row(19).find("Abnormal exit: - Error: 3 - Path not found"), std::string::npos)
        << run.platform.presented_row(19);
    EXPECT_EQ(position_of(run.row(25, 1)), "2/100"); // the chapter was read
    EXPECT_TRUE(fs::is_symlink(run.dir.file("state/octavo/BOOK.BMK")));
    EXPECT_FALSE(fs::exists(run.dir.file("gone")));
}

// A reader killed while saving leaves its temporary file; the next save removes it, and
// nothing that only looks like one.
TEST(Positions, ASaveRemovesTheTemporaryFilesOfKilledReaders)
{
    ViewerRun run(one_chapter(numbered_lines(100)));
    const pid_t dead = fork();
    if (dead == 0)
        _exit(0);
    ASSERT_GT(dead, 0);
    ASSERT_EQ(waitpid(dead, nullptr, 0), dead);
    const std::string d = std::to_string(dead);
    const std::string alive = std::to_string(getppid());
    const std::vector<std::string> stale = {"BOOK.BMK.~" + d + "-0", "BOOK.BMK.~" + d + "-17"};
    const std::vector<std::string> kept = {
        "BOOK.BMK.~" + alive + "-0",  // its reader may be saving now
        "OTHER.BMK.~" + d + "-0",     // another book's
        "BOOK.BMK.~" + d + "-0x",     // not the pattern
        "BOOK.BMK.~" + d,
        "BOOK.BMK.~-0",
        "BOOK.BMK~" + d + "-0",
        "xBOOK.BMK.~" + d + "-0",
    };
    for (const auto& name : stale)
        write_file(run.dir.file(name), {1});
    for (const auto& name : kept)
        write_file(run.dir.file(name), {2});
    fs::create_directory(run.dir.file("BOOK.BMK.~" + d + "-1"));          // not a file
    fs::create_symlink("BOOK", run.dir.file("BOOK.BMK.~" + d + "-2"));    // a link
    run.keys({key::down, 'q'});
    ASSERT_EQ(run.run(), 0);
    std::vector<std::string> expected = kept;
    expected.insert(expected.end(), {"BOOK", "BOOK.BMK", "BOOK.BMK.~" + d + "-1", "BOOK.BMK.~" + d + "-2"});
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(directory_entries(run.dir.path()), expected);
    EXPECT_EQ(entry(read_file(run.positions_file()), 1), 2);
}

TEST(Positions, ReplacementKeepsThePermissions)
{
    ViewerRun run(one_chapter(numbered_lines(100)));
    write_file(run.positions_file(), positions_bytes({}));
    fs::permissions(run.positions_file(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    run.keys({key::down, 'q'});
    ASSERT_EQ(run.run(), 0);
    EXPECT_EQ(fs::status(run.positions_file()).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(entry(read_file(run.positions_file()), 1), 2);
}

TEST(Positions, ReadOnlyFileEndsTheRunWhenTheChapterIsLeft)
{
    ViewerRun run(one_chapter(numbered_lines(100)));
    const auto before = positions_bytes({{2, 12}});
    write_file(run.positions_file(), before);
    fs::permissions(run.positions_file(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    run.keys({key::down, 'q', 'x'});
    EXPECT_EQ(run.run(), 1);
    EXPECT_NE(run.platform.presented_row(19).find("Abnormal exit: - Error: 5 - Access denied"), std::string::npos)
        << run.platform.presented_row(19);
    EXPECT_EQ(read_file(run.positions_file()), before);
    EXPECT_EQ(directory_entries(run.dir.path()), (std::vector<std::string>{"BOOK", "BOOK.BMK"}));
}

// The directory refuses new files: nothing is lost and nothing is left behind. Run in a
// child without privileges, for whom the directory's permission bits count.
TEST(PositionsDeathTest, ReadOnlyDirectoryEndsTheRunWithTheOldFileIntact)
{
    ViewerRun run(one_chapter(numbered_lines(100)));
    const auto before = positions_bytes({{2, 12}});
    write_file(run.positions_file(), before);
    fs::permissions(run.dir.path(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                        fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    run.keys({key::down, 'q', 'x'});
    EXPECT_EXIT(
        {
            if (geteuid() == 0 && setuid(65534) != 0)
                _exit(99);
            const int code = run.run();
            const bool named = run.platform.presented_row(19).find("Error: 5 - Access denied") != std::string::npos;
            const bool kept = read_file(run.positions_file()) == before &&
                              directory_entries(run.dir.path()).size() == 2;
            _exit(code == 1 && named && kept ? 42 : 43);
        },
        ::testing::ExitedWithCode(42), "");
    fs::permissions(run.dir.path(), fs::perms::owner_all);
    EXPECT_EQ(read_file(run.positions_file()), before);
    EXPECT_EQ(directory_entries(run.dir.path()), (std::vector<std::string>{"BOOK", "BOOK.BMK"}));
}

// A write that fails half-way (here: the file size limit, as a full disk would) leaves the
// old file whole, so the other chapters' positions survive.
// A directory that takes no new name cannot hold the temporary file; a positions file there
// that may be written is written where it stands.
TEST(PositionsDeathTest, AWritableFileInAReadOnlyDirectoryIsWrittenInPlace)
{
    ViewerRun run(one_chapter(numbered_lines(100)));
    write_file(run.positions_file(), positions_bytes({{2, 12}}));
    fs::permissions(run.positions_file(), fs::perms::all);
    fs::permissions(run.dir.path(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                        fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    run.keys({key::down, 'q'});
    EXPECT_EXIT(
        {
            if (geteuid() == 0 && setuid(65534) != 0)
                _exit(99);
            const int code = run.run();
            const bool saved = read_file(run.positions_file()) == positions_bytes({{1, 2}, {2, 12}});
            _exit(code == 0 && saved ? 42 : 43);
        },
        ::testing::ExitedWithCode(42), "");
    fs::permissions(run.dir.path(), fs::perms::owner_all);
    EXPECT_EQ(directory_entries(run.dir.path()), (std::vector<std::string>{"BOOK", "BOOK.BMK"}));
}

TEST(PositionsDeathTest, FailedWriteLeavesTheOldFile)
{
    ViewerRun run(one_chapter(numbered_lines(100)));
    const auto before = positions_bytes({{1, 5}, {2, 12}, {250, 99}});
    write_file(run.positions_file(), before);
    run.platform.answer('n');
    run.keys({key::down, 'q', 'x'});
    EXPECT_EXIT(
        {
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit limit{};
            limit.rlim_cur = limit.rlim_max = 100;
            setrlimit(RLIMIT_FSIZE, &limit);
            const int code = run.run();
            const bool named = run.platform.presented_row(19).find("Error: 101 - Disk write error") != std::string::npos;
            const bool kept = read_file(run.positions_file()) == before &&
                              directory_entries(run.dir.path()).size() == 2;
            _exit(code == 1 && named && kept ? 42 : 43);
        },
        ::testing::ExitedWithCode(42), "");
    EXPECT_EQ(read_file(run.positions_file()), before);
    EXPECT_EQ(directory_entries(run.dir.path()), (std::vector<std::string>{"BOOK", "BOOK.BMK"}));
}

// Where the file is kept: the user's state directory under the book's whole name, unless
// positions kept beside an old book are there, or the run has no home to keep state in.
TEST(Positions, KeptWhereLinuxKeepsStateUnlessAnOldFileIsBesideTheBook)
{
    const std::string b251(251, 'b');
    std::string e125;
    for (int i = 0; i < 125; ++i)
        e125 += "\xC3\xA9";
    struct Case {
        const char* name;
        std::map<std::string, std::string> environment; // "@" stands for the run's directory
        std::string beside;                             // an old file in the current directory
        std::string kept;                               // where the positions are read and written
        std::string program = "licences2";              // the book file's name
    };
    const Case cases[] = {
        {"XDG_STATE_HOME", {{"XDG_STATE_HOME", "@/state"}, {"HOME", "@/home"}}, "", "state/octavo/licences2.BMK"},
        {"HOME", {{"HOME", "@/home"}}, "", "home/.local/state/octavo/licences2.BMK"},
        {"an empty XDG_STATE_HOME", {{"XDG_STATE_HOME", ""}, {"HOME", "@/home"}}, "", "home/.local/state/octavo/licences2.BMK"},
        {"a relative XDG_STATE_HOME", {{"XDG_STATE_HOME", "state"}, {"HOME", "@/home"}}, "", "home/.local/state/octavo/licences2.BMK"},
        {"neither HOME nor XDG_STATE_HOME", {}, "", "licences.BMK"},
        {"an empty HOME", {{"HOME", ""}}, "", "licences.BMK"},
        {"the short name cut by characters", {}, "", "abcdefg\xC3\xBC.BMK", "abcdefg\xC3\xBCh"},
        {"the old file beside the book", {{"XDG_STATE_HOME", "@/state"}}, "licences.BMK", "licences.BMK"},
        {"a hidden name", {{"XDG_STATE_HOME", "@/state"}}, "", "state/octavo/.hidden.BMK", ".hidden"},
        {"a hidden name, no home", {}, "", ".hidden.BMK", ".hidden"},
        {"a colon in the name", {{"XDG_STATE_HOME", "@/state"}}, "", "state/octavo/my:book.BMK", "my:book"},
        // Its temporary file's name would pass the limit of a name, the file's own does not.
        {"a name at the limit", {{"XDG_STATE_HOME", "@/state"}}, "", "state/octavo/" + b251 + ".BMK", b251},
        {"a name past it", {{"XDG_STATE_HOME", "@/state"}}, "", "state/octavo/" + b251 + ".BMK", b251 + "bbbb"},
        {"letters beyond ASCII past it", {{"XDG_STATE_HOME", "@/state"}}, "", "state/octavo/" + e125 + ".BMK",
         e125 + "\xC3\xA9\xC3\xA9"},
    };
    for (const Case& c : cases) {
        for (const bool stored : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (stored ? ", stored before" : ", new"));
            ViewerRun run(one_chapter(numbered_lines(100)), c.program);
            for (const auto& [name, value] : c.environment)
                run.platform.environment_variables[name] =
                    value.starts_with("@") ? run.dir.path().string() + value.substr(1) : value;
            const std::string kept = run.dir.file(c.kept);
            if (!c.beside.empty())
                write_file(run.dir.file(c.beside), positions_bytes({}));
            if (stored) {
                fs::create_directories(fs::path(kept).parent_path());
                write_file(kept, positions_bytes({{1, 50}, {2, 9}}));
                run.platform.answer('y');
            }
            run.keys({key::down, 'q'});
            ASSERT_EQ(run.run(), 0);
            EXPECT_EQ(position_of(run.row(25)), stored ? "51/100" : "2/100");
            const auto file = read_file(kept);
            ASSERT_EQ(file.size(), 500u);
            EXPECT_EQ(entry(file, 1), stored ? 51 : 2);
            EXPECT_EQ(entry(file, 2), stored ? 9 : 0);
            // Nothing anywhere else, and the directories made for it are the user's alone.
            std::vector<std::string> files;
            for (const auto& e : fs::recursive_directory_iterator(run.dir.path()))
                if (e.path().extension() == ".BMK")
                    files.push_back(fs::relative(e.path(), run.dir.path()).string());
            EXPECT_EQ(files, std::vector<std::string>{c.kept});
            if (!stored) {
                for (fs::path d = fs::path(c.kept).parent_path(); !d.empty() && d.has_parent_path(); d = d.parent_path())
                    EXPECT_EQ(fs::status(run.dir.path() / d).permissions() & fs::perms::all, fs::perms::owner_all) << d;
            }
        }
    }
}

// The state directory is made by the first save only, and one that is there keeps its mode.
TEST(Positions, TheStateDirectoryIsMadeBySavingOnly)
{
    {
        ViewerRun run(one_chapter(numbered_lines(100), false, false));
        run.platform.environment_variables["HOME"] = run.dir.file("home");
        run.keys({key::down, 'q'});
        ASSERT_EQ(run.run(), 0);
        EXPECT_FALSE(fs::exists(run.dir.file("home")));
    }
    {
        ViewerRun run(one_chapter(numbered_lines(100)));
        run.platform.environment_variables["XDG_STATE_HOME"] = run.dir.file("state");
        fs::create_directories(run.dir.file("state/octavo"));
        fs::permissions(run.dir.file("state/octavo"), fs::perms::owner_all | fs::perms::group_read |
                                                          fs::perms::group_exec);
        run.keys({key::down, 'q'});
        ASSERT_EQ(run.run(), 0);
        EXPECT_EQ(entry(read_file(run.dir.file("state/octavo/BOOK.BMK")), 1), 2);
        EXPECT_EQ(fs::status(run.dir.file("state/octavo")).permissions() & fs::perms::all,
                  fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    }
}

// A state directory that cannot be made: the book is read as always, and leaving a chapter
// ends the run with the error report as a positions file that cannot be written does, the
// directory named on standard error once the terminal is back.
TEST(PositionsDeathTest, AStateDirectoryThatCannotBeMadeEndsTheRunAtTheSave)
{
    struct Case {
        const char* name;
        std::string state_home;    // under the run's directory
        std::string blocked_by;    // a file standing where a directory is needed; empty: none
        bool read_only_parent;     // the run's directory refuses new entries
        std::string message;
        std::string note;          // the directory that could not be made, and why
    };
    const Case cases[] = {
        {"a file in the way", "state", "state", false, "Abnormal exit: - Error: 3 - Path not found",
         "state: not a directory"},
        {"a file further up", "data/state", "data", false, "Abnormal exit: - Error: 3 - Path not found",
         "data: not a directory"},
        {"a directory the user may not write", "state", "", true, "Abnormal exit: - Error: 5 - Access denied",
         "state: Access denied"},
        {"a name too long", std::string(300, 's'), "", false, "Abnormal exit: - Error: 3 - Path not found",
         std::string(300, 's') + ": File name too long"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ViewerRun run(one_chapter(numbered_lines(100)));
        run.platform.environment_variables["XDG_STATE_HOME"] = run.dir.file(c.state_home);
        if (!c.blocked_by.empty())
            write_file(run.dir.file(c.blocked_by), {1});
        if (c.read_only_parent)
            fs::permissions(run.dir.path(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                                fs::perms::group_exec | fs::perms::others_read |
                                                fs::perms::others_exec);
        run.keys({key::down, 'q', 'x'});
        const std::string note = run.dir.file(c.note);
        EXPECT_EXIT(
            {
                if (c.read_only_parent && geteuid() == 0 && setuid(65534) != 0)
                    _exit(99);
                const int code = run.run();
                const bool read = position_of(run.row(25, 1)) == "2/100"; // the chapter was read
                const bool named = run.platform.presented_row(19).find(c.message) != std::string::npos;
                _exit(code == 1 && read && named && run.r().end_note == note ? 42 : 43);
            },
            ::testing::ExitedWithCode(42), "");
        fs::permissions(run.dir.path(), fs::perms::owner_all);
        EXPECT_FALSE(fs::exists(run.dir.file("BOOK.BMK")));
    }
}
