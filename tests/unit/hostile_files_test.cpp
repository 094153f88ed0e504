// Names from outside that stand for something hostile (a FIFO, a directory, a device behind a
// link, a huge, empty or unreadable file) at each place the reader opens one: the positions
// file at start and at a save, print to disk, and an LPT1 path. Each ends as stated, never
// waits, and changes nothing else. Each case runs in a child that a wait would not let end.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>

#include "book/positions.h"
#include "printing/print_to_disk.h"
#include "printing/printer.h"
#include "support/printing_fixture.h"

using namespace octavo;
using namespace octavo::testing;
namespace fs = std::filesystem;

namespace {

// What stands at the path the reader opens. The links to a FIFO and to devices are kept apart from
// the plain kinds because a check that looked at the link alone would miss what is behind it.
enum class Entry { fifo, directory, link_to_fifo, link_to_zero, link_to_null, link_loop, huge, empty, unreadable };

// 500 bytes whose first position is 7, then a hole up to 3 GiB for the huge file.
constexpr uint64_t huge_size = 3ull << 30;

// Returns void because ASSERT_EQ needs that. The filesystem calls take no error_code, so a failure
// there throws and fails the test as well.
void make_entry(const std::string& path, Entry e)
{
    std::vector<uint8_t> positions(500, 0);
    // Byte 0 is the position of chapter 1: the test at start reads it back with get(1).
    positions[0] = 7;
    switch (e) {
    case Entry::fifo: ASSERT_EQ(::mkfifo(path.c_str(), 0666), 0); break;
    case Entry::directory: fs::create_directory(path); break;
    case Entry::link_to_fifo:
        ASSERT_EQ(::mkfifo((path + ".fifo").c_str(), 0666), 0);
        // The target is a bare name, which is resolved in the link's own directory. The FIFO lies
        // beside the link and so appears in the snapshots too.
        fs::create_symlink(fs::path(path).filename().string() + ".fifo", path);
        break;
    case Entry::link_to_zero: fs::create_symlink("/dev/zero", path); break;
    case Entry::link_to_null: fs::create_symlink("/dev/null", path); break;
    // The link names itself, so following it can only end in ELOOP.
    case Entry::link_loop: fs::create_symlink(fs::path(path).filename(), path); break;
    case Entry::huge:
        write_file(path, positions);
        // Grows the file from 500 bytes to 3221225472, more than a signed 32-bit size can hold,
        // without writing the data.
        fs::resize_file(path, huge_size);
        break;
    case Entry::empty: write_file(path, {}); break;
    case Entry::unreadable:
        // Written first, since the permissions set next would also keep an ordinary user from
        // writing it.
        write_file(path, positions);
        fs::permissions(path, fs::perms::none);
        break;
    }
}

// Every entry of the directory with its type and, for a regular file, its size.
std::map<std::string, std::string> snapshot(const fs::path& dir)
{
    // Sorted by name, so two snapshots compare equal whatever order the directory is listed in.
    // lstat describes a link and not its target, and opens nothing, so a FIFO cannot hold it up. A
    // regular file of 8 bytes becomes the number of its type, a colon and 8; contents are not
    // compared.
    std::map<std::string, std::string> entries;
    for (const auto& e : fs::directory_iterator(dir)) {
        struct stat st{};
        ::lstat(e.path().c_str(), &st);
        std::string what = std::to_string(st.st_mode & S_IFMT);
        if (S_ISREG(st.st_mode))
            what += ":" + std::to_string(st.st_size);
        entries[e.path().filename().string()] = what;
    }
    return entries;
}

// Runs `check` in a child that must end within 10 s and without privileges for an unreadable
// file, since a privileged user reads anything; `check` says what went wrong, or nothing.
void in_child(Entry entry, const fs::path& dir, const std::function<std::string()>& check)
{
    // The child may go on as another user, who must still be able to enter the run's directory and
    // write in it; otherwise the directory and not the file would cause the refusal.
    if (entry == Entry::unreadable)
        fs::permissions(dir, fs::perms::all);
    // The check runs in a process of its own, so whatever it changes in the run's objects is lost
    // to the parent. That is why it does all its comparing there and hands back a text. If the
    // reader waits, the alarm's signal ends the child and the expected exit code 0 is missed. Code
    // 1 means a failed check, 99 that the privileges could not be dropped. _exit skips the
    // destructors, so the child does not clean up what the parent still owns.
    EXPECT_EXIT(
        {
            ::alarm(10);
            if (entry == Entry::unreadable && ::geteuid() == 0 && ::setuid(65534) != 0)
                _exit(99);
            const std::string wrong = check();
            if (!wrong.empty()) {
                // What the child writes to stderr is printed by the test framework when the exit
                // code is wrong, which makes the reason visible in the parent.
                std::fprintf(stderr, "%s\n", wrong.c_str());
                _exit(1);
            }
            _exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// What a run ended with, as the checks compare it.
std::string outcome(HeadlessRun& run, int code, const std::string& message, const std::string& note)
{
    // Collects every difference instead of stopping at the first; an empty result means success. A
    // message goes with exit code 1, no message with 0. The message may stand anywhere in the bar,
    // but the note must match exactly.
    std::string wrong;
    const std::string bar = run.platform.presented_row(19);
    if (code != (message.empty() ? 0 : 1))
        wrong += "exit code " + std::to_string(code) + "; ";
    if (!message.empty() && bar.find(message) == std::string::npos)
        wrong += "message bar: " + bar + "; ";
    if (run.r().end_note != note)
        wrong += "note: '" + run.r().end_note + "'; ";
    return wrong;
}

struct Case {
    const char* name;
    Entry entry;
    // Also decides the exit code that outcome() expects, so an empty message means a run that ends
    // with 0.
    std::string message; // in the message bar; empty: the run goes on
    std::string reason;  // after the file's name at the end; empty: no note
};

// The positions file of the run's book in the state directory the run's directory stands
// for, where a link of the user's own leads to its file as it would for the user.
std::string in_state_directory(HeadlessRun& run)
{
    // Creates only the directory. The caller places the entry at the returned path, and must do so
    // before it takes a snapshot.
    fs::create_directory(run.dir.file("octavo"));
    return run.dir.file("octavo/BOOK.BMK");
}

const std::string access_denied = "Abnormal exit: - Error: 5 - Access denied";
const std::string read_error = "Abnormal exit: - Error: 100 - Disk read error (end of file?)";

} // namespace

// The suffix DeathTest makes GoogleTest run these tests ahead of the others, before another test
// could have started threads that a forked child would not have.
TEST(HostileFilesDeathTest, PositionsFileAtStart)
{
    const Case cases[] = {
        {"FIFO", Entry::fifo, access_denied, "a FIFO, not a regular file"},
        {"directory", Entry::directory, access_denied, "a directory, not a regular file"},
        {"link to a FIFO", Entry::link_to_fifo, access_denied, "a FIFO, not a regular file"},
        {"link to /dev/zero", Entry::link_to_zero, access_denied, "a device, not a regular file"},
        {"link to /dev/null", Entry::link_to_null, access_denied, "a device, not a regular file"},
        {"a link to itself", Entry::link_loop, read_error, std::strerror(ELOOP)},
        {"huge: the first 500 bytes", Entry::huge, "", ""},
        {"empty", Entry::empty, read_error, "Disk read error (end of file?)"},
        {"unreadable", Entry::unreadable, access_denied, "Access denied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeadlessRun run(one_chapter_book());
        const std::string state = run.dir.path().string();
        const std::string kept = in_state_directory(run);
        make_entry(kept, c.entry);
        // load_positions reads into this block, so it has to exist before the call.
        run.r().positions.block = HeapBlock(run.r().heap, positions_file_size);
        // Answers the error report. In the huge case no report comes and the key stays unused.
        run.platform.key('x');
        const auto before = snapshot(run.dir.file("octavo"));
        in_child(c.entry, run.dir.path(), [&] {
            // The loader gets the directory above "octavo" and works out the path itself; the name
            // in the expected note shows that it came to the same file.
            const int code = run.run([&](Reader& r) { load_positions(r.positions, r.args.argument0, state); });
            std::string wrong = outcome(run, code, c.message, c.reason.empty() ? "" : kept + ": " + c.reason);
            // Only the huge file gets this far: its first byte, 7, must arrive although 3 GiB
            // follow the part that is needed.
            if (c.message.empty() && run.r().positions.get(1) != 7)
                wrong += "position not read; ";
            if (snapshot(run.dir.file("octavo")) != before)
                wrong += "the directory changed; ";
            return wrong;
        });
    }
}

TEST(HostileFilesDeathTest, PositionsFileAtASave)
{
    const Case cases[] = {
        {"FIFO", Entry::fifo, access_denied, "a FIFO, not a regular file"},
        {"directory", Entry::directory, access_denied, "a directory, not a regular file"},
        {"link to a FIFO", Entry::link_to_fifo, access_denied, "a FIFO, not a regular file"},
        {"link to /dev/zero", Entry::link_to_zero, access_denied, "a device, not a regular file"},
        {"link to /dev/null", Entry::link_to_null, access_denied, "a device, not a regular file"},
        {"unreadable", Entry::unreadable, access_denied, "Access denied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeadlessRun run(one_chapter_book());
        run.r().positions.block = HeapBlock(run.r().heap, positions_file_size);
        const std::string kept = in_state_directory(run);
        // load_positions does not run in this test, so the directory and the file name are set by
        // hand before the save.
        run.r().positions.directory = run.dir.file("octavo");
        run.r().positions.file_name = kept;
        make_entry(kept, c.entry);
        run.platform.key('x');
        const auto before = snapshot(run.dir.file("octavo"));
        in_child(c.entry, run.dir.path(), [&] {
            const int code = run.run([](Reader& r) { save_positions(r.positions); });
            // Each case here has to fail, so the note is built without a choice. A case that
            // succeeds would need the test for an empty reason that the tests at start and of
            // print to disk have.
            std::string wrong = outcome(run, code, c.message, kept + ": " + c.reason);
            if (snapshot(run.dir.file("octavo")) != before)
                wrong += "the directory changed; ";
            return wrong;
        });
    }
}

TEST(HostileFilesDeathTest, PrintToDisk)
{
    const Case cases[] = {
        {"FIFO", Entry::fifo, access_denied, "a FIFO, not a regular file"},
        {"directory", Entry::directory, access_denied, "a directory, not a regular file"},
        {"link to a FIFO", Entry::link_to_fifo, access_denied, "a FIFO, not a regular file"},
        {"link to /dev/zero", Entry::link_to_zero, access_denied, "a device, not a regular file"},
        {"link to /dev/null", Entry::link_to_null, access_denied, "a device, not a regular file"},
        {"huge: written over", Entry::huge, "", ""},
        {"empty: written", Entry::empty, "", ""},
        {"unreadable", Entry::unreadable, access_denied, "Access denied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeadlessRun run(one_chapter_book());
        show_lines(run.r(), {"one", "two"});
        make_entry(run.dir.file("target"), c.entry);
        // The name is typed without a directory and comes back in the note just as typed. The 'x'
        // is there for the error report.
        run.platform.type("target").key(key::enter).key('x');
        auto expected = snapshot(run.dir.path());
        // "one\ntwo\n" is 8 bytes. For the huge file this also shows that the old 3 GiB are gone
        // and not merely overwritten at the front.
        if (c.message.empty())
            expected["target"] = std::to_string(S_IFREG) + ":8";
        in_child(c.entry, run.dir.path(), [&] {
            const int code = run.run([](Reader& r) { print_to_disk(r.line_table, r.book.settings, r.screen); });
            std::string wrong = outcome(run, code, c.message, c.reason.empty() ? "" : "target: " + c.reason);
            if (snapshot(run.dir.path()) != expected)
                wrong += "the directory is not as expected; ";
            // The size alone would not tell this text from 8 other bytes, so a file that was
            // accepted is read back.
            if (c.message.empty() && text_of(read_file(run.dir.file("target"))) != "one\ntwo\n")
                wrong += "the file does not hold the chapter; ";
            return wrong;
        });
    }
}

TEST(HostileFilesDeathTest, PrinterPath)
{
    // A printer that cannot be opened is no abnormal exit: the bar shows this text and the run
    // still ends with 0. The cases therefore compare by hand and do not use outcome().
    const std::string not_ready = "Printer not ready";
    const Case cases[] = {
        {"FIFO that nobody reads", Entry::fifo, not_ready, ""},
        {"directory", Entry::directory, not_ready, ""},
        {"link to a FIFO", Entry::link_to_fifo, not_ready, ""},
        {"link to /dev/zero: a device takes it", Entry::link_to_zero, "", ""},
        {"link to /dev/null: a device takes it", Entry::link_to_null, "", ""},
        {"huge: appended", Entry::huge, "", ""},
        {"empty: appended", Entry::empty, "", ""},
        {"unwritable", Entry::unreadable, not_ready, ""},
    };
    // 13 bytes: 5 for each line with its CR and LF, and 3 for the form feed with its own.
    const std::string job = "one\r\ntwo\r\n\f\r\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeadlessRun run(one_chapter_book());
        make_entry(run.dir.file("lpt1"), c.entry);
        // Both settings have to be in place before make_reader in the child, which is where the
        // path is opened.
        run.platform.real_printer = true;
        run.platform.environment_variables["LPT1"] = run.dir.file("lpt1");
        // Unchanged for a refused path and for a device, whose link stays as it was. Regular files
        // grow by the job: the empty one to 13 bytes, the huge one from 3221225472 to 3221225485,
        // so a file cut short before printing would be noticed.
        auto expected = snapshot(run.dir.path());
        if (c.entry == Entry::huge)
            expected["lpt1"] = std::to_string(S_IFREG) + ":" + std::to_string(huge_size + job.size());
        if (c.entry == Entry::empty)
            expected["lpt1"] = std::to_string(S_IFREG) + ":" + std::to_string(job.size());
        run.platform.key('x');
        in_child(c.entry, run.dir.path(), [&] {
            run.make_reader(); // LPT1 is opened at start, here without privileges
            show_lines(run.r(), {"one", "two"});
            const int code = run.run([](Reader& r) {
                print_screen(r.printer, r.line_table, r.book.settings, r.screen, 1, 2);
            });
            std::string wrong;
            if (code != 0)
                wrong += "exit code " + std::to_string(code) + "; ";
            const bool told = run.platform.presented_row(19).find(not_ready) != std::string::npos;
            // Checked both ways: the bar must appear when the path is refused and must not appear
            // when the job was taken.
            if (told != !c.message.empty())
                wrong += "message bar: " + run.platform.presented_row(19) + "; ";
            if (snapshot(run.dir.path()) != expected)
                wrong += "the directory is not as expected; ";
            return wrong;
        });
    }
}
